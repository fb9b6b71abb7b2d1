// SPDX-License-Identifier: GPL-3.0-or-later
#include "Audio.h"

#include "ParameterTable.h"
#include "voices/NoiseSound.h"
#include "voices/SawSound.h"
#include "voices/SinSound.h"
#include "voices/SquareSound.h"
#include "voices/NoiseVoice.h"
#include "voices/SawVoice.h"
#include "voices/SinVoice.h"
#include "voices/SquareVoice.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Room for the most live MIDI a block takes, the arpeggiator's notes and a file's events.
    constexpr int midiBufferBytes = 64 * 1024;
    static_assert (MidiArrivalQueue::maxBytesPerBlock <= midiBufferBytes / 2, "live MIDI leaves room for the rest");

    BaseOscillator* createVoice (ParameterSet& parameters, int oscillator, int waveshape)
    {
        switch (waveshape)
        {
            case 1:  return new SquareVoice (parameters, oscillator);
            case 2:  return new SawVoice (parameters, oscillator);
            case 3:  return new NoiseVoice (parameters, oscillator);
            default: return new SinVoice (parameters, oscillator);
        }
    }

    juce::SynthesiserSound* createSound (int waveshape)
    {
        switch (waveshape)
        {
            case 1:  return new SquareSound();
            case 2:  return new SawSound();
            case 3:  return new NoiseSound();
            default: return new SinSound();
        }
    }
}

Audio::Audio()
    : arpeggiator (*this)
{
    setListener (this);

    blockMidi.ensureSize (midiBufferBytes);

    for (int k = 0; k < numOscillators; ++k)
    {
        reserveVoices (k, 0);
        synthesisers[k].switchToWaveshape (0);
    }

    // Until a device starts, the synthesisers run at the default rate, so an engine
    // driven without a device (tests, offline rendering) is ready too.
    for (auto& synth : synthesisers)
        synth.setCurrentPlaybackSampleRate (deviceSampleRate->currentValue());
}

//==============================================================================
void Audio::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    // Everything the instrument answers fits in three bytes, each data byte 0..127. A
    // system exclusive message can be of any length and nothing here reads one; a data
    // byte with its top bit set is no MIDI (a velocity of 255 would play at twice the
    // loudest level). Both stop at the door.
    liveMidi.add (message);
}

void Audio::audioDeviceIOCallbackWithContext (const float* const*, int,
                                              float* const* outputChannelData, int numOutputChannels,
                                              int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    processBlock (outputChannelData, numOutputChannels, numSamples, nullptr);
}

void Audio::processBlock (float* const* outputChannelData, int numOutputChannels, int numSamples,
                          const juce::MidiBuffer* extraMidi, const SongPosition* song)
{
    updateParamatersFromQueue();

    juce::AudioBuffer<float> buffer (outputChannelData, numOutputChannels, numSamples);
    buffer.clear();

    if (numSamples <= 0)
        return;

    blockMidi.clear();
    takeArrivedMidi (numSamples);
    if (extraMidi != nullptr)
        blockMidi.addEvents (*extraMidi, 0, -1, 0);

    recordProgramChange();

    if (allNotesOffRequested.exchange (false, std::memory_order_acq_rel))
        stopAllNotes();

    const bool arpeggiatorOn = arpeggiatorState->currentValue();

    if (arpeggiatorOn && ! arpeggiatorWasOn)
        releaseKeyboardNotes();

    arpeggiatorWasOn = arpeggiatorOn;

    const bool followsSong = song != nullptr && song->hasTempo() && hostTempo.isFollowed();
    hostTempo.showTempoInForce (followsSong ? song->bpm : 0.0);

    if (arpeggiatorOn)
        arpeggiator.fillBuffer (buffer, blockMidi, followsSong ? song : nullptr);

    if (arpeggiatorStopPending->currentValue() || arpeggiatorUnlatchPending->currentValue())
    {
        arpeggiator.handleException (blockMidi);
        arpeggiatorStopPending->set (false);
        arpeggiatorUnlatchPending->set (false);
    }

    for (int k = 0; k < numOscillators; ++k)
        if (oscEnabled[k]->currentValue())
            synthesisers[k].renderNextBlock (buffer, blockMidi, 0, numSamples);

    applyMasterLevel (buffer);

    if (closingFadeRequested.load (std::memory_order_acquire))
        applyClosingFade (buffer);

    blockMidi.clear();
}

void Audio::takeArrivedMidi (int numSamples)
{
    // Stamped by the inputs on this clock: the last block's length of arrivals keep
    // their spacing, older ones (a late callback) start the block, in order. On a JACK
    // device the block is the server's cycle, read by the cycle's own time rather than
    // the moment this thread got to run: the JACK port's events then keep their frames.
    const auto* cycleClock = audioDeviceIsJack.load (std::memory_order_relaxed)
                           ? midiCycleClock.load (std::memory_order_acquire) : nullptr;
    const double now = cycleClock != nullptr ? cycleClock->clockForCycleBlock()
                                             : juce::Time::getMillisecondCounterHiRes() * 0.001;

    liveMidi.moveToBlock (blockMidi, numSamples, deviceSampleRate->target.load (std::memory_order_relaxed), now);
}

void Audio::releaseKeyboardNotes()
{
    // From now on the arpeggiator takes every key, note-offs included, so a note the
    // keyboard started before would never hear its key go up. It is released here, with
    // its normal release, as the arpeggiator's own notes are when it is switched off.
    // A pedal held down now would stay down for good: its release goes to the
    // arpeggiator too, and would keep the arpeggiator's notes from ever stopping.
    for (auto& synth : synthesisers)
    {
        synth.releaseSoundingVoices();
        synth.releasePedals();
    }
}

void Audio::recordProgramChange()
{
    // Raw bytes: a MidiMessage copy of a long message could allocate.
    for (const auto event : blockMidi)
        if (event.numBytes >= 2 && (event.data[0] & 0xf0) == 0xc0 && event.data[1] < numPrograms)
            requestedProgram.store (event.data[1], std::memory_order_release);
}

void Audio::stopAllNotes()
{
    // Before the arpeggiator runs: it clears its tables at the start of its next call,
    // then takes this block's keys afresh. Its notes need no note-offs of their own,
    // as every voice is released here, switched-off strips included.
    arpeggiator.reset();

    for (auto& synth : synthesisers)
    {
        synth.releasePedals();
        synth.releaseSoundingVoices();
    }
}

void Audio::applyMasterLevel (juce::AudioBuffer<float>& buffer)
{
    // One smoothing read per channel: with two channels the level steps twice a block.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const float gain = masterLevel->currentValue();

        if (gain == 1.0f)
            continue;

        if (gain == 0.0f)
            buffer.clear (channel, 0, buffer.getNumSamples());
        else
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (channel), gain, buffer.getNumSamples());
    }
}

void Audio::applyClosingFade (juce::AudioBuffer<float>& buffer)
{
    // A straight line from the level in force to silence, its last sample exactly 0.
    if (closingFadeLength == 0)
        closingFadeLength = juce::jmax (1, (int) std::ceil (closingFadeSeconds * deviceSampleRate->target.load (std::memory_order_relaxed)));

    const int numSamples = buffer.getNumSamples();
    const int fadeSamples = juce::jmin (numSamples, closingFadeLength - closingFadePosition);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        float* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < fadeSamples; ++i)
            samples[i] *= 1.0f - (float) (closingFadePosition + i + 1) / (float) closingFadeLength;
    }

    if (fadeSamples < numSamples)
        buffer.clear (fadeSamples, numSamples - fadeSamples);

    closingFadePosition += fadeSamples;

    if (closingFadePosition == closingFadeLength)
        closingFadeDone.store (true, std::memory_order_release);
}

void Audio::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    const double rate = device != nullptr ? device->getCurrentSampleRate() : 0.0;
    audioDeviceIsJack.store (device != nullptr && device->getTypeName() == "JACK", std::memory_order_relaxed);

    // A device that reports no usable rate keeps the previous one.
    if (rate > 0.0 && std::isfinite (rate))
        deviceSampleRate->target.store ((float) rate, std::memory_order_relaxed);

    // The voices time their envelopes and tune their generators by this engine's rate,
    // not by STK's one process-wide rate, which is left alone: another engine in the
    // same process (a plug-in loaded twice) may run at another rate.
    for (auto& synth : synthesisers)
        synth.setCurrentPlaybackSampleRate (deviceSampleRate->currentValue());
}

//==============================================================================
void Audio::setWaveshape (int oscillator, int waveshape)
{
    if (! isWaveshapeOf (oscillator, waveshape))
        return;

    reserveVoices (oscillator, waveshape);
    synthesisers[oscillator].switchToWaveshape (waveshape);
    oscWaveshape[oscillator]->target.store (waveshape, std::memory_order_relaxed);
}

bool Audio::switchWaveshape (int oscillator, int waveshape)
{
    return isWaveshapeOf (oscillator, waveshape) && synthesisers[oscillator].switchToWaveshape (waveshape);
}

void Audio::reserveEveryWaveshape()
{
    for (int k = 0; k < numOscillators; ++k)
        for (int waveshape = 0; waveshape < OscillatorSynthesiser::numWaveshapes; ++waveshape)
            reserveVoices (k, waveshape);
}

bool Audio::isWaveshapeOf (int oscillator, int waveshape) noexcept
{
    return (unsigned) waveshape < (unsigned) OscillatorSynthesiser::numWaveshapes
        && (unsigned) oscillator < (unsigned) numOscillators;
}

void Audio::reserveVoices (int oscillator, int waveshape)
{
    // Only on first use: a noise voice seeds the C library's random generator, which
    // the arpeggiator's random order shares, so a render that never plays noise keeps
    // the generator's fixed start.
    synthesisers[oscillator].reserveWaveshape (waveshape,
                                               [this, oscillator, waveshape] { return createVoice (*this, oscillator, waveshape); },
                                               createSound (waveshape));
}

void Audio::resetRequested()
{
    arpeggiator.reset();
    liveMidi.forgetWaitingNotes();

    for (auto& synth : synthesisers)
        synth.allNotesOff (1, false);
}
