// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/AudioThreadAudit.h"
#include "engine/Audio.h"
#include "presets/PresetStates.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

/** What a soak run found. */
struct SoakFigures
{
    double audioSeconds = 0.0;
    double wallSeconds = 0.0;
    long blocks = 0;
    long userActions = 0;
    long deviceRestarts = 0;

    AudioThreadAudit::Counts inCallback;
    bool locksCounted = false;

    long nonFiniteSamples = 0;
    long samplesOverCeiling = 0;
    float worstOverCeiling = 0.0f;   ///< the largest sample that broke its ceiling
    float peak = 0.0f;
    juce::String firstOverCeiling;   ///< where and with which settings the ceiling was first broken
    int hungNotes = 0;               ///< voices still sounding when all had to be silent
    juce::String hungNoteList;       ///< their notes, and whether their key still counts as down

    double worstBlockShare = 0.0;    ///< render time of the slowest block / its period
    double meanBlockShare = 0.0;
    double blockShare999 = 0.0;      ///< 99.9 % of the blocks rendered within this share
    int worstBlockSize = 0;
    double worstBlockRate = 0.0;
};

/** Drives the engine's device callback on an audio thread of its own, as fast as it
    renders, while the calling thread plays a user at the panel and the keyboard: notes,
    chords and storms of notes, presets, waveshapes (some installed in the callback, as a
    plug-in host's are), every knob through its range and
    beyond it, the arpeggiator's switches, and device restarts at other rates and block
    sizes. The user's choices come from one seeded generator, so a run repeats the same
    actions; when they land relative to the audio depends on the two threads' timing.

    At the end every key is released, the arpeggiator is switched off and the longest
    release the user could have set is allowed to pass; any voice still sounding then is
    a hung note. */
class SoakSession
{
public:
    SoakSession (unsigned int seed, double audioSecondsToPlay, const juce::File& templatePreset);
    ~SoakSession();

    SoakFigures run();

private:
    // audio thread
    void renderUntilStopped();
    void renderOneBlock();
    float levelCeiling (float masterBefore, const float* oscLevelsBefore) const;
    void checkOutput (int numSamples, float ceiling);
    juce::String describeSettings (float sample, float ceiling) const;

    // user (the calling thread)
    void playUntilTheTimeIsUp();
    void doSomething();
    void pressKey (int note, int velocity);
    void releaseKey (int note);
    void playNote();
    void playChord();
    void playStorm();
    void releaseSomeKeys();
    void releaseAllKeys();
    void usePresets();
    void applySelectedPresetsWaveshapes();
    void changeWaveshape();
    void installHostWaveshape();   // audio thread
    void sweepKnob();
    void useArpeggiator();
    void toggleSwitch();
    void restartDevice (double rate, int blockSize);
    void restartDeviceAtRandom();
    void finish();

    void send (const ParameterChange& change);
    void waitForAudio (double seconds);
    double audioClock() const { return audioSeconds.load (std::memory_order_acquire); }
    int randomInt (int low, int high);       // inclusive
    float randomFloat (float low, float high);

    const double secondsToPlay;
    std::mt19937 random;

    Audio engine;
    juce::File presetFolder;
    std::unique_ptr<PresetStates> presets;
    std::set<int> keysDown;

    // The device's callback lock: held by the audio thread around each block, taken by
    // the user's thread to restart the device, as the framework's device manager does.
    std::mutex deviceLock;
    double deviceRate = 44100.0;
    int deviceBlockSize = 512;

    std::thread audioThread;
    std::atomic<bool> stopRequested { false };
    std::atomic<double> audioSeconds { 0.0 };
    std::atomic<double> horizon { 0.0 };          // the callback waits once the audio reaches it
    std::atomic<int> hostWaveshape { -1 };        // strip * 4 + waveshape for the callback to install
    static constexpr double leadOverUser = 0.05;  // s of audio the callback may run ahead

    std::vector<float> left, right;
    SoakFigures figures;
    double shareSum = 0.0;

    // Blocks counted by render share in steps of 1/100 of their period, the last step
    // taking everything from 100 periods up.
    static constexpr int shareSteps = 10000;
    std::vector<long> blocksByShare = std::vector<long> (shareSteps + 1);
    double shareBelowWhich (double fractionOfBlocks) const;

    // Running maxima of what the user has set, for the output ceiling.
    float largestSustain = 1.0f;
    float largestResonance = 1.0f;

    // The longest release the user can set (the knobs go half their range past the end).
    static constexpr float longestRelease = 7.5f;
};
