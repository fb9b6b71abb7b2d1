// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "HostParameters.h"
#include "engine/Audio.h"
#include "engine/ParameterQueue.h"
#include "engine/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <mutex>

/** The synth as an instrument plug-in: the stand-alone program's engine, opened on no
    device and driven by the host's audio calls, with the 45 stored parameters as host
    parameters and the current sound, in the preset file format, as its state.

    Threads: the host's audio thread runs processBlock(), where every parameter the host
    set takes effect, a waveshape's voices included (built ahead, swapped in there); the
    message thread builds and destroys it, restores state, runs the editor and a 30 Hz
    timer that tells the host about changes made on the panel. Host parameters may be
    set from either. */
class SynthPluginProcessor : public juce::AudioProcessor,
                             private juce::Timer
{
public:
    SynthPluginProcessor();
    ~SynthPluginProcessor() override;

    static constexpr const char* name = "KAV_Radudireri";

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return name; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return floatParameterTable[ParameterIds::aRelease].maxValue; }   // the longest release

    // The sixteen presets are the host's programs, named as the panel names them.
    int getNumPrograms() override { return Audio::numPrograms; }
    int getCurrentProgram() override { return currentProgram.load (std::memory_order_acquire); }
    /** Any thread: the preset is selected on the message thread, as a program change is. */
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override { return programName (index); }
    void changeProgramName (int, const juce::String&) override {}

    /** "A1" to "B8" for 0 to 15, as the panel labels its preset buttons; empty otherwise. */
    static juce::String programName (int index);

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** The processor last constructed on the calling thread and not yet destroyed, or
        null. The LV2 entry points find by it the processor the framework's client has
        just made for them. */
    static SynthPluginProcessor* lastConstructedOnThisThread() noexcept;

    Audio& getEngine() noexcept { return engine; }
    HostParameters& getHostParameters() noexcept { return hostParameters; }

    /** Message thread: the current sound's value of slot i. A restored session the
        audio thread has not taken in yet already counts. */
    float soundValue (int slot) const;

    /** Message thread: one pass of what the timer does, for hosts and tests that call
        it themselves. */
    void syncWithPanel();

private:
    void timerCallback() override { syncWithPanel(); }
    void applyHostChanges();
    void adoptPanelChanges();
    void installRecordedWaveshapes();
    void selectRequestedPrograms();
    void selectProgram (int index);
    SongPosition songPosition (int numSamples);
    double lastSongMovedOn() const noexcept;
    bool continuesLastSong (const SongPosition& told, juce::Optional<juce::int64> sample) const noexcept;
    bool restoreIsPending() const noexcept;

    Audio engine;
    HostParameters hostParameters { *this };

    // The host's changes, queued on the audio thread and drained there by the engine's
    // own code, so they get the same clamps as the panel's. A queue of its own: the
    // panel's parameterQueue has the message thread as its one writer.
    ParameterQueue hostQueue;

    // The song position of the last block, its first sample on the host's timeline and
    // its length (audio thread), for a block the host tells nothing about or tells
    // rounded.
    SongPosition lastSong;
    juce::Optional<juce::int64> lastSongSample;
    int lastSongBlock = 0;
    double songSampleRate = 0.0;   // from prepareToPlay

    bool followHostTempoShown = true;   // message thread: the setting the host knows of

    // A restored session travels to the engine through parameterQueue; until the audio
    // thread has taken it in, the state and the editor use these values.
    std::array<float, HostParameters::count> restoredValues {};   // message thread
    std::atomic<unsigned int> restoresSent { 0 };
    std::atomic<unsigned int> restoresTaken { 0 };

    // Programs the host chose (any thread), selected by the message thread's timer,
    // which also takes the program changes in the host's MIDI while no panel is open
    // to take them itself. Selecting a preset means reading its file.
    std::atomic<int> requestedProgram { -1 };
    std::atomic<int> currentProgram { 0 };

    // parameterQueue has one writer at a time: a host may restore a session on its own
    // thread while the framework's message thread selects a program.
    std::mutex queueWriters;

    // Set by prepareToPlay: the next block is the first of the sound.
    std::atomic<bool> startPending { true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthPluginProcessor)
};
