#include "SynthPluginProcessor.h"

#include "OfflineAudioDevice.h"
#include "PluginState.h"
#include "SynthPluginEditor.h"
#include "engine/ParameterTable.h"
#include "presets/PresetFile.h"
#include "presets/PresetValue.h"

namespace
{
    constexpr int timerHz = 30;

    int waveshapeSlot (int oscillator) { return HostParameters::slotOf (ParameterIds::oscWaveshape1 + oscillator); }
}

SynthPluginProcessor::SynthPluginProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // Every waveshape's voices are made here, so the audio thread can install any of
    // them in the block the host chooses it.
    engine.reserveEveryWaveshape();
    engine.hostTempo.offer();

    startTimerHz (timerHz);
}

SynthPluginProcessor::~SynthPluginProcessor()
{
    stopTimer();
}

bool SynthPluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainInputChannelSet().isDisabled()
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void SynthPluginProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Exactly what a sound card of this rate and block size does when it starts.
    OfflineAudioDevice device (sampleRate, juce::jmax (1, maximumExpectedSamplesPerBlock));
    engine.audioDeviceAboutToStart (&device);
    songSampleRate = sampleRate;
}

void SynthPluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    applyHostChanges();

    // The block as the device callback runs it, with the host's MIDI at its positions
    // and the host's song, whose tempo the arpeggiator follows unless told not to.
    const auto song = songPosition (buffer.getNumSamples());
    engine.processBlock (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples(), &midi,
                         song.hasTempo() ? &song : nullptr);
    midi.clear();
}

SongPosition SynthPluginProcessor::songPosition (int numSamples)
{
    auto* playHead = getPlayHead();

    if (playHead == nullptr)
    {
        lastSong = {};
    }
    else if (const auto position = playHead->getPosition())
    {
        lastSong = SongPosition::from (*position);
    }
    else if (lastSong.hasPosition && lastSong.isPlaying && songSampleRate > 0.0)
    {
        // LV2 hosts tell the position when the transport changes, not every block: it
        // stands until the next word, the song moving on at its tempo meanwhile.
        lastSong.ppqPosition += lastSongBlock * lastSong.bpm / 60.0 / songSampleRate;
    }

    lastSongBlock = numSamples;
    return lastSong;
}

void SynthPluginProcessor::applyHostChanges()
{
    // A restore counted here has all its messages in parameterQueue already.
    const auto restores = restoresSent.load (std::memory_order_acquire);

    // The panel's messages first (and a restored session's): a host change made since
    // is the newer one.
    engine.updateParamatersFromQueue();
    adoptPanelChanges();
    restoresTaken.store (restores, std::memory_order_release);

    hostParameters.takeHostChanges ([this] (const ParameterChange& change) { hostQueue.push (change); });
    engine.applyParameterChanges (hostQueue);
    installRecordedWaveshapes();
}

void SynthPluginProcessor::installRecordedWaveshapes()
{
    // Whoever set it (the host, a restored session, the panel), a strip plays the
    // waveshape its record holds from this block on. The panel's buttons have mostly
    // installed theirs already.
    for (int k = 0; k < Audio::numOscillators; ++k)
    {
        const int waveshape = engine.oscWaveshape[k]->target.load (std::memory_order_relaxed);

        if (waveshape != engine.synthesisers[k].getWaveshape())
            engine.switchWaveshape (k, waveshape);
    }
}

void SynthPluginProcessor::adoptPanelChanges()
{
    // Host changes reach the records at once, so a record that disagrees with the exact
    // value was moved by the panel, a preset or a restored session.
    for (int slot = 0; slot < HostParameters::count; ++slot)
    {
        const float target = HostParameters::engineTarget (engine, slot);

        if (! HostParameters::isSameValue (slot, target, hostParameters.exactValue (slot)))
            hostParameters.adoptEngineValue (slot, target);
    }
}

bool SynthPluginProcessor::restoreIsPending() const noexcept
{
    return restoresTaken.load (std::memory_order_acquire) != restoresSent.load (std::memory_order_acquire);
}

float SynthPluginProcessor::soundValue (int slot) const
{
    return restoreIsPending() ? restoredValues[(size_t) slot] : hostParameters.exactValue (slot);
}

//==============================================================================
void SynthPluginProcessor::syncWithPanel()
{
    hostParameters.reportToHost();

    // The switch is no host parameter: the host only learns that its session changed.
    if (const bool follows = engine.hostTempo.isFollowed(); follows != followHostTempoShown)
    {
        followHostTempoShown = follows;
        updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
    }
}

void SynthPluginProcessor::reinstallWaveshapes()
{
    for (int k = 0; k < Audio::numOscillators; ++k)
    {
        engine.setWaveshape (k, (int) soundValue (waveshapeSlot (k)));
    }
}

//==============================================================================
void SynthPluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    destData = PluginState::write ([this] (int parameterId) { return soundValue (HostParameters::slotOf (parameterId)); },
                                   engine.hostTempo.isFollowed());
}

void SynthPluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto preset = PluginState::read (data, sizeInBytes);
    engine.hostTempo.setFollowed (PluginState::followsHostTempo (preset));
    followHostTempoShown = engine.hostTempo.isFollowed();   // the host's own session says so

    for (int slot = 0; slot < HostParameters::count; ++slot)
    {
        const int id = HostParameters::idOf (slot);
        const auto kind = HostParameters::kindOf (slot);
        const auto group = preset.getChildWithName (kind == floatKind ? "FLOATS" : kind == integerKind ? "INTS" : "BOOLS");
        const auto& stored = group[juce::Identifier (HostParameters::nameOf (slot))];

        restoredValues[(size_t) slot] = kind == floatKind   ? PresetValue::floatToSend (id, stored)
                                      : kind == integerKind ? (float) PresetValue::intToSend (id, stored)
                                                            : (PresetValue::boolToSend (id, stored) ? 1.0f : 0.0f);
    }

    // Exactly as selecting a preset on the panel, or kav_render's --preset, applies it.
    PresetFile::sendPreset (engine, preset, PluginState::floatNames(), PluginState::intNames(), PluginState::boolNames());
    PresetFile::installWaveshapes (engine, preset, PluginState::intNames());
    restoresSent.fetch_add (1, std::memory_order_acq_rel);

    // The host sees the restored sound at once. The audio thread takes these values
    // only after the restore's own messages, so they come to it as nothing new and the
    // engine keeps the exact values the preset sent.
    for (int slot = 0; slot < HostParameters::count; ++slot)
        hostParameters.showRestoredValue (slot, restoredValues[(size_t) slot]);

    if (auto* editor = dynamic_cast<SynthPluginEditor*> (getActiveEditor()))
        editor->showSound();
}

juce::AudioProcessorEditor* SynthPluginProcessor::createEditor()
{
    return new SynthPluginEditor (*this);
}

// The plug-in client's entry point.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SynthPluginProcessor();
}
