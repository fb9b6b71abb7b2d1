// SPDX-License-Identifier: GPL-3.0-or-later
#include "SoakSession.h"

#include "engine/ParameterTable.h"
#include "headless/OfflineAudioDevice.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace
{
    using Clock = std::chrono::steady_clock;

    /** A knob of the panel: the parameter it sends and the range its control covers. */
    struct Knob
    {
        int id;
        float low, high;
    };

    constexpr Knob knobs[] = {
        { ParameterIds::masterLevel, 0.0f, 3.0f },
        { ParameterIds::oscLevel1, 0.0f, 1.0f / 3.0f }, { ParameterIds::oscLevel1 + 1, 0.0f, 1.0f / 3.0f },
        { ParameterIds::oscLevel1 + 2, 0.0f, 1.0f / 3.0f },
        { ParameterIds::aAttack, 0.01f, 5.0f }, { ParameterIds::aDecay, 0.01f, 5.0f },
        { ParameterIds::aSustain, 0.0f, 1.0f }, { ParameterIds::aRelease, 0.01f, 5.0f },
        { ParameterIds::fAttack, 0.01f, 5.0f }, { ParameterIds::fDecay, 0.01f, 5.0f },
        { ParameterIds::fSustain, 0.0f, 1.0f }, { ParameterIds::fRelease, 0.01f, 5.0f },
        { ParameterIds::filterQ, 0.3f, 20.0f }, { ParameterIds::filterDepth, -1.0f, 1.0f },
        { ParameterIds::arpeggiatorGate, 0.0f, 1.0f },
        { ParameterIds::octaveShift1, -3, 3 }, { ParameterIds::octaveShift1 + 1, -3, 3 },
        { ParameterIds::octaveShift1 + 2, -3, 3 },
        { ParameterIds::detuneAmount1, -120, 120 }, { ParameterIds::detuneAmount1 + 1, -120, 120 },
        { ParameterIds::detuneAmount1 + 2, -120, 120 },
        { ParameterIds::filterType, 0, 2 }, { ParameterIds::filterCutoff, 20, 20000 },
        { ParameterIds::arpeggiatorBPM, 20, 250 }, { ParameterIds::arpeggiatorResolution, 4, 24 },
        { ParameterIds::arpeggiatorSwing, 0, 100 }, { ParameterIds::arpeggiatorVelocity, 0, 127 },
    };

    constexpr double deviceRates[] = { 8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000 };
    constexpr int smallestBlock = 16;
    constexpr int largestBlock = 4096;

    // Output ceiling: a band-limited square or saw overshoots 1 a little; a resonant
    // filter (Q up to 20) can lift a sample by about Q, and a moving cutoff can pump
    // it further, for which the bound allows four times Q.
    constexpr float waveshapePeak = 1.5f;

    /** How far past each end of its range a knob is dragged, as a share of the range:
        half by default, KAV_SOAK_BEYOND to choose (0 keeps to what the panel sends). */
    const float reachPastTheEnds = [] {
        const char* text = std::getenv ("KAV_SOAK_BEYOND");
        return text != nullptr && *text != 0 ? (float) std::atof (text) : 0.5f;
    }();
    constexpr float resonanceMargin = 4.0f;

    bool isIntId (int id) { return id >= ParameterIds::octaveShift1 && id < ParameterIds::oscEnabled1; }

    float magnitudeBound (float a, float b) { return std::max (std::abs (a), std::abs (b)); }

    juce::MidiMessage stamped (juce::MidiMessage message)
    {
        // The MIDI input layer stamps every message with the time it arrived; the
        // engine places it in the block by that time.
        message.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
        return message;
    }
}

SoakSession::SoakSession (unsigned int seed, double audioSecondsToPlay, const juce::File& templatePreset)
    : secondsToPlay (audioSecondsToPlay),
      random (seed),
      left ((size_t) largestBlock),
      right ((size_t) largestBlock)
{
    presetFolder = testrig::makeTemporaryFolder ("kav_soak_presets");
    templatePreset.copyFileTo (presetFolder.getChildFile ("zeroPreset.xml"));
    presets = std::make_unique<PresetStates> (engine, presetFolder);
    engine.reserveEveryWaveshape();   // as a plug-in does, for the host's changes

    OfflineAudioDevice device (deviceRate, deviceBlockSize);
    engine.audioDeviceAboutToStart (&device);

    AudioThreadAudit::forgetAllowedLocks();
    for (auto& synth : engine.synthesisers)
        AudioThreadAudit::allowLocksIn (static_cast<juce::Synthesiser*> (&synth), sizeof (juce::Synthesiser));
}

SoakSession::~SoakSession()
{
    stopRequested = true;

    if (audioThread.joinable())
        audioThread.join();

    AudioThreadAudit::forgetAllowedLocks();
    presets.reset();
    presetFolder.deleteRecursively();
}

SoakFigures SoakSession::run()
{
    AudioThreadAudit::resetCounts();
    const auto start = Clock::now();

    audioThread = std::thread ([this] { renderUntilStopped(); });
    playUntilTheTimeIsUp();
    finish();

    stopRequested = true;
    audioThread.join();

    for (auto& synth : engine.synthesisers)
        for (int i = 0; i < synth.getNumVoices(); ++i)
            if (synth.getVoice (i)->isVoiceActive())
            {
                // Whether the voice still counts its key as down tells a lost note-off
                // from a release that never ends.
                const auto* voice = synth.getVoice (i);
                figures.hungNoteList << " " << voice->getCurrentlyPlayingNote()
                                     << (voice->isKeyDown() ? " (key down)" : " (releasing)");
                ++figures.hungNotes;
            }

    figures.wallSeconds = std::chrono::duration<double> (Clock::now() - start).count();
    figures.audioSeconds = audioClock();
    figures.inCallback = AudioThreadAudit::read();
    figures.locksCounted = AudioThreadAudit::locksAreCounted();
    figures.meanBlockShare = figures.blocks > 0 ? shareSum / (double) figures.blocks : 0.0;
    figures.blockShare999 = shareBelowWhich (0.999);
    return figures;
}

double SoakSession::shareBelowWhich (double fractionOfBlocks) const
{
    const double wanted = fractionOfBlocks * (double) figures.blocks;
    long counted = 0;

    for (int step = 0; step <= shareSteps; ++step)
    {
        counted += blocksByShare[(size_t) step];

        if ((double) counted >= wanted)
            return (step + 1) / 100.0;
    }

    return figures.worstBlockShare;
}

//==============================================================================
void SoakSession::renderUntilStopped()
{
    while (! stopRequested.load (std::memory_order_acquire))
    {
        // Unpaced, the callback would race minutes ahead while the user's thread waits
        // for its turn on a busy machine. It may run a little past the user's next
        // action, so the action still lands while blocks are being rendered.
        if (audioClock() >= horizon.load (std::memory_order_acquire))
            std::this_thread::sleep_for (std::chrono::microseconds (50));
        else
            renderOneBlock();
    }
}

void SoakSession::renderOneBlock()
{
    std::lock_guard<std::mutex> device (deviceLock);

    const int numSamples = deviceBlockSize;
    const float masterBefore = engine.masterLevel->smoothed.load();
    float oscLevelsBefore[Audio::numOscillators];
    for (int k = 0; k < Audio::numOscillators; ++k)
        oscLevelsBefore[k] = engine.oscLevel[k]->smoothed.load();

    float* channels[] = { left.data(), right.data() };
    const juce::AudioIODeviceCallbackContext context {};

    AudioThreadAudit::enter();
    const auto began = Clock::now();
    installHostWaveshape();
    engine.audioDeviceIOCallbackWithContext (nullptr, 0, channels, 2, numSamples, context);
    const auto ended = Clock::now();
    AudioThreadAudit::leave();

    const double period = numSamples / deviceRate;
    const double share = std::chrono::duration<double> (ended - began).count() / period;
    shareSum += share;
    ++blocksByShare[(size_t) std::min (shareSteps, (int) (share * 100.0))];

    if (share > figures.worstBlockShare)
    {
        figures.worstBlockShare = share;
        figures.worstBlockSize = numSamples;
        figures.worstBlockRate = deviceRate;
    }

    // The sustain level is the envelope's peak once it is above 1, and it holds while
    // the note sustains even after the knob moves on, so the largest one ever set counts.
    largestSustain = std::max ({ largestSustain, std::abs (engine.aSustain->target.load()),
                                 std::abs (engine.aSustain->smoothed.load()) });
    largestResonance = std::max (largestResonance, juce::jlimit (0.3f, 20.0f, engine.filterQ->target.load()));

    checkOutput (numSamples, levelCeiling (masterBefore, oscLevelsBefore));

    ++figures.blocks;
    audioSeconds.store (audioSeconds.load (std::memory_order_relaxed) + period, std::memory_order_release);
}

float SoakSession::levelCeiling (float masterBefore, const float* oscLevelsBefore) const
{
    // Within one block every smoothed level lies between its value before the block and
    // its target, which only the callback's own queue drain can have changed.
    const float master = magnitudeBound (masterBefore, engine.masterLevel->target.load());
    float voices = 0.0f;

    for (int k = 0; k < Audio::numOscillators; ++k)
        voices += (float) Audio::voicesPerOscillator * magnitudeBound (oscLevelsBefore[k], engine.oscLevel[k]->target.load());

    return master * voices * largestSustain * waveshapePeak * resonanceMargin * largestResonance;
}

void SoakSession::checkOutput (int numSamples, float ceiling)
{
    for (const auto* channel : { left.data(), right.data() })
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float sample = channel[i];

            if (! std::isfinite (sample))
            {
                ++figures.nonFiniteSamples;
                continue;
            }

            const float magnitude = std::abs (sample);
            figures.peak = std::max (figures.peak, magnitude);

            if (magnitude > ceiling)
            {
                if (figures.samplesOverCeiling == 0)
                    figures.firstOverCeiling = describeSettings (magnitude, ceiling);

                ++figures.samplesOverCeiling;
                figures.worstOverCeiling = std::max (figures.worstOverCeiling, magnitude);
            }
        }
    }
}

juce::String SoakSession::describeSettings (float sample, float ceiling) const
{
    // Runs once, on the audio thread but outside the counted callback.
    return "sample " + juce::String (sample) + " over " + juce::String (ceiling)
         + " at " + juce::String (audioClock(), 2) + " s, " + juce::String (deviceRate) + " Hz, block "
         + juce::String (deviceBlockSize) + "; filterType " + juce::String (engine.filterType->target.load())
         + " Q " + juce::String (engine.filterQ->target.load()) + " cutoff " + juce::String (engine.filterCutoff->target.load())
         + " depth " + juce::String (engine.filterDepth->target.load()) + " master " + juce::String (engine.masterLevel->target.load())
         + " waveshapes " + juce::String (engine.oscWaveshape[0]->target.load()) + juce::String (engine.oscWaveshape[1]->target.load())
         + juce::String (engine.oscWaveshape[2]->target.load()) + " fAttack " + juce::String (engine.fAttack->target.load())
         + " fSustain " + juce::String (engine.fSustain->target.load());
}

//==============================================================================
void SoakSession::playUntilTheTimeIsUp()
{
    while (audioClock() < secondsToPlay)
    {
        doSomething();
        ++figures.userActions;
        waitForAudio (randomFloat (0.005f, 0.2f));
    }
}

void SoakSession::doSomething()
{
    // Relative frequencies of the user's actions.
    const int choice = randomInt (0, 99);

    if (choice < 28)       playNote();
    else if (choice < 36)  playChord();
    else if (choice < 39)  playStorm();
    else if (choice < 54)  releaseSomeKeys();
    else if (choice < 58)  usePresets();
    else if (choice < 61)  changeWaveshape();
    else if (choice < 79)  sweepKnob();
    else if (choice < 93)  useArpeggiator();
    else if (choice < 97)  toggleSwitch();
    else                   restartDeviceAtRandom();
}

void SoakSession::pressKey (int note, int velocity)
{
    engine.handleIncomingMidiMessage (nullptr, stamped (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity)));
    keysDown.insert (note);
}

void SoakSession::releaseKey (int note)
{
    engine.handleIncomingMidiMessage (nullptr, stamped (juce::MidiMessage::noteOff (1, note)));
    keysDown.erase (note);
}

void SoakSession::playNote()
{
    // Now and then the extremes of the note and velocity ranges.
    const int note = randomInt (0, 9) == 0 ? (randomInt (0, 1) == 0 ? 0 : 127) : randomInt (24, 108);
    const int velocity = randomInt (0, 9) == 0 ? (randomInt (0, 1) == 0 ? 1 : 127) : randomInt (20, 127);

    // Pressing a key that is down already: the keyboard sends its note-off first.
    if (keysDown.count (note) > 0)
        releaseKey (note);

    pressKey (note, velocity);
}

void SoakSession::playChord()
{
    const int root = randomInt (36, 84);
    const int velocity = randomInt (40, 127);

    for (int interval : { 0, 4, 7, 11, 14 })
        if (keysDown.count (root + interval) == 0)
            pressKey (root + interval, velocity);
}

void SoakSession::playStorm()
{
    // Far more keys at once than the three strips have voices (3 x 8).
    const int count = randomInt (25, 60);

    for (int i = 0; i < count; ++i)
    {
        const int note = randomInt (0, 127);
        if (keysDown.count (note) == 0)
            pressKey (note, randomInt (1, 127));
    }
}

void SoakSession::releaseSomeKeys()
{
    if (keysDown.empty())
        return;

    if (randomInt (0, 3) == 0)
    {
        releaseAllKeys();
        return;
    }

    const int count = randomInt (1, (int) keysDown.size());

    for (int i = 0; i < count && ! keysDown.empty(); ++i)
    {
        auto key = keysDown.begin();
        std::advance (key, randomInt (0, (int) keysDown.size() - 1));
        releaseKey (*key);
    }
}

void SoakSession::releaseAllKeys()
{
    while (! keysDown.empty())
        releaseKey (*keysDown.begin());
}

void SoakSession::usePresets()
{
    // The preset section's three modes; initialising the lit preset re-selects it.
    const int index = randomInt (0, PresetStates::numPresets - 1);
    const int mode = randomInt (0, 2);

    if (mode == 0)
    {
        presets->selectPreset (index);
        applySelectedPresetsWaveshapes();
    }
    else if (mode == 1)
    {
        presets->overwritePreset (index);
    }
    else
    {
        presets->initPreset (index);
        presets->selectPreset (index);
        applySelectedPresetsWaveshapes();
    }
}

void SoakSession::applySelectedPresetsWaveshapes()
{
    // The oscillator sections answer a selected preset by pressing their waveshape
    // buttons, which replace the voices and send the value.
    const auto ints = presets->getCurrentPreset().getChildWithName ("INTS");

    for (int k = 0; k < Audio::numOscillators; ++k)
    {
        const auto value = ints.getProperty ("oscWaveshape" + juce::String (k + 1));

        if (! value.isVoid())
        {
            engine.setWaveshape (k, (int) value);
            send (ParameterChange::forInt (ParameterIds::oscWaveshape1 + k, (int) value));
        }
    }
}

void SoakSession::changeWaveshape()
{
    // One time in ten a waveshape the buttons cannot produce. One time in three the
    // change comes as a plug-in host's does: the audio thread installs the voices, in
    // the callback, inside the audit.
    const int k = randomInt (0, Audio::numOscillators - 1);
    const int waveshape = randomInt (0, 9) == 0 ? randomInt (-1, 4) : randomInt (0, 3);

    if (randomInt (0, 2) == 0 && waveshape >= 0 && waveshape < 4)
    {
        hostWaveshape.store (k * 4 + waveshape, std::memory_order_release);
        return;
    }

    engine.setWaveshape (k, waveshape);
    send (ParameterChange::forInt (ParameterIds::oscWaveshape1 + k, waveshape));
}

void SoakSession::installHostWaveshape()
{
    const int request = hostWaveshape.exchange (-1, std::memory_order_acq_rel);

    if (request >= 0)
    {
        engine.oscWaveshape[request / 4]->target.store (request % 4, std::memory_order_relaxed);
        engine.switchWaveshape (request / 4, request % 4);
    }
}

void SoakSession::sweepKnob()
{
    // A drag from half a range below the knob's end to half a range above the other,
    // in either direction, one value every block or few.
    const auto& knob = knobs[randomInt (0, (int) std::size (knobs) - 1)];
    const float reach = (knob.high - knob.low) * reachPastTheEnds;
    float from = knob.low - reach, to = knob.high + reach;

    if (randomInt (0, 1) == 0)
        std::swap (from, to);

    constexpr int steps = 16;

    for (int i = 0; i <= steps; ++i)
    {
        const float value = from + (to - from) * (float) i / (float) steps;

        send (isIntId (knob.id) ? ParameterChange::forInt (knob.id, (int) value)
                                : ParameterChange::forFloat (knob.id, value));
        waitForAudio (randomFloat (0.001f, 0.02f));
    }
}

void SoakSession::useArpeggiator()
{
    // What the arpeggiator section sends for each of its controls.
    switch (randomInt (0, 5))
    {
        case 0:
            engine.arpeggiator.reset();
            send (ParameterChange::forBool (ParameterIds::arpeggiatorState, true));
            break;

        case 1:
            send (ParameterChange::forBool (ParameterIds::arpeggiatorStopPending, true));
            send (ParameterChange::forBool (ParameterIds::arpeggiatorState, false));
            break;

        case 2:
            engine.arpeggiator.chordArmed = true;
            send (ParameterChange::forBool (ParameterIds::arpeggiatorLatchState, true));
            break;

        case 3:
            send (ParameterChange::forBool (ParameterIds::arpeggiatorUnlatchPending, true));
            send (ParameterChange::forBool (ParameterIds::arpeggiatorLatchState, false));
            break;

        case 4:
            send (ParameterChange::forInt (ParameterIds::arpeggiatorPattern, randomInt (0, 9) == 0 ? randomInt (-1, 5)
                                                                                                  : randomInt (1, 3)));
            engine.arpeggiator.notesChanged = true;
            break;

        default:
            send (ParameterChange::forBool (ParameterIds::beatActive1 + randomInt (0, 7), randomInt (0, 1) == 1));
            break;
    }
}

void SoakSession::toggleSwitch()
{
    // The arpeggiator's velocity switch. The oscillators' ON buttons stay on: a strip
    // that is off does not see note-offs, so a key released meanwhile sounds again when
    // the strip comes back, which is how the instrument is meant to behave and would
    // count here as a hung note.
    send (ParameterChange::forBool (ParameterIds::arpeggiatorVelocityState, randomInt (0, 3) != 0));
}

void SoakSession::restartDeviceAtRandom()
{
    const double rate = deviceRates[randomInt (0, (int) std::size (deviceRates) - 1)];
    // Spread evenly over the octaves from 16 to 4096, half of them not a power of two.
    const float octaves = randomFloat (0.0f, std::log2 ((float) largestBlock / smallestBlock));
    const int blockSize = randomInt (0, 1) == 0 ? smallestBlock << (int) std::lround (octaves)
                                                : juce::jlimit (smallestBlock, largestBlock,
                                                                (int) std::lround (smallestBlock * std::exp2 (octaves)));
    restartDevice (rate, blockSize);
}

void SoakSession::restartDevice (double rate, int blockSize)
{
    // As the device manager does: the callback stops, the new device announces itself
    // under the callback lock, and the callback runs again with the new block size.
    std::lock_guard<std::mutex> device (deviceLock);
    engine.audioDeviceStopped();

    OfflineAudioDevice newDevice (rate, blockSize);
    engine.audioDeviceAboutToStart (&newDevice);
    deviceRate = rate;
    deviceBlockSize = blockSize;
    ++figures.deviceRestarts;
}

void SoakSession::finish()
{
    releaseAllKeys();
    send (ParameterChange::forBool (ParameterIds::arpeggiatorStopPending, true));
    send (ParameterChange::forBool (ParameterIds::arpeggiatorState, false));
    send (ParameterChange::forBool (ParameterIds::arpeggiatorUnlatchPending, true));
    send (ParameterChange::forBool (ParameterIds::arpeggiatorLatchState, false));

    waitForAudio (longestRelease + 1.0);
}

//==============================================================================
void SoakSession::send (const ParameterChange& change)
{
    // The panel drops a change when the queue is full; the user would just move on.
    engine.parameterQueue.push (change);
}

void SoakSession::waitForAudio (double seconds)
{
    const double until = audioClock() + seconds;
    horizon.store (until + leadOverUser, std::memory_order_release);

    while (audioClock() < until)
        std::this_thread::sleep_for (std::chrono::microseconds (50));
}

int SoakSession::randomInt (int low, int high)
{
    return std::uniform_int_distribution<int> (low, high) (random);
}

float SoakSession::randomFloat (float low, float high)
{
    return std::uniform_real_distribution<float> (low, high) (random);
}
