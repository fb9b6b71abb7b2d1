// SPDX-License-Identifier: GPL-3.0-or-later
#include "SynthPluginProcessor.h"

#include "PluginFolders.h"
#include "PluginState.h"
#include "SynthPluginEditor.h"
#include "engine/ParameterTable.h"
#include "headless/OfflineAudioDevice.h"
#include "presets/PresetReader.h"
#include "presets/PresetStates.h"

#include <cmath>

namespace
{
    constexpr int timerHz = 30;

    thread_local SynthPluginProcessor* lastConstructed = nullptr;
}

SynthPluginProcessor::SynthPluginProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // Every waveshape's voices are made here, so the audio thread can install any of
    // them in the block the host chooses it.
    engine.reserveEveryWaveshape();
    engine.hostTempo.offer();

    startTimerHz (timerHz);
    lastConstructed = this;
}

SynthPluginProcessor::~SynthPluginProcessor()
{
    stopTimer();

    if (lastConstructed == this)
        lastConstructed = nullptr;
}

SynthPluginProcessor* SynthPluginProcessor::lastConstructedOnThisThread() noexcept
{
    return lastConstructed;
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
    startPending.store (true, std::memory_order_release);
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
        lastSongSample = {};
    }
    else if (const auto position = playHead->getPosition())
    {
        auto told = SongPosition::from (*position);
        const auto sample = position->getTimeInSamples();

        // Hosts may round the position they tell: Ardour's VST3 host gives it in
        // 1920ths of a quarter, up to 8 samples off at 90 BPM, so steps taken from it
        // wandered around their samples and one due on a key's sample fell into the
        // block before. While the song plays on at the same tempo from the sample the
        // last block ended on, the position moved on from there is the exact one.
        if (continuesLastSong (told, sample))
            told.ppqPosition = lastSongMovedOn();

        lastSong = told;
        lastSongSample = sample;
    }
    else if (lastSong.hasPosition && lastSong.isPlaying && songSampleRate > 0.0)
    {
        // LV2 hosts tell the position when the transport changes, not every block: it
        // stands until the next word, the song moving on at its tempo meanwhile.
        lastSong.ppqPosition = lastSongMovedOn();

        if (lastSongSample)
            lastSongSample = *lastSongSample + lastSongBlock;
    }

    lastSongBlock = numSamples;
    return lastSong;
}

double SynthPluginProcessor::lastSongMovedOn() const noexcept
{
    return lastSong.ppqPosition + lastSongBlock * lastSong.bpm / 60.0 / songSampleRate;
}

bool SynthPluginProcessor::continuesLastSong (const SongPosition& told, juce::Optional<juce::int64> sample) const noexcept
{
    // Farther off than this, the host's word is a change of the song (a tempo map's
    // bend), not its rounding: Ardour's is a 3840th of a quarter at most.
    constexpr double roundingTolerance = 1.0 / 256.0;

    const bool bothPlaying = told.hasPosition && told.isPlaying && lastSong.hasPosition && lastSong.isPlaying;

    return bothPlaying && told.bpm == lastSong.bpm && songSampleRate > 0.0
        && sample && lastSongSample && *sample == *lastSongSample + lastSongBlock
        && std::abs (told.ppqPosition - lastSongMovedOn()) <= roundingTolerance;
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

    // What was set before the sound starts (a preset chosen on the panel, the host's
    // own values) is there from the first sample, as a restored session is.
    if (startPending.exchange (false, std::memory_order_acq_rel))
        hostQueue.push (ParameterChange::forBool (ParameterIds::settleRequest, true));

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
    selectRequestedPrograms();
    hostParameters.reportToHost();

    // The switch is no host parameter: the host only learns that its session changed.
    if (const bool follows = engine.hostTempo.isFollowed(); follows != followHostTempoShown)
    {
        followHostTempoShown = follows;
        updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
    }
}

//==============================================================================
juce::String SynthPluginProcessor::programName (int index)
{
    constexpr int perBank = 8;

    if (index < 0 || index >= Audio::numPrograms)
        return {};

    return juce::String::charToString ((juce::juce_wchar) ('A' + index / perBank)) + juce::String (index % perBank + 1);
}

void SynthPluginProcessor::setCurrentProgram (int index)
{
    if (index >= 0 && index < Audio::numPrograms)
        requestedProgram.store (index, std::memory_order_release);
}

void SynthPluginProcessor::selectRequestedPrograms()
{
    const int fromHost = requestedProgram.exchange (-1, std::memory_order_acq_rel);

    if (fromHost >= 0)
        selectProgram (fromHost);

    // An open panel takes the MIDI program changes itself, and lights their buttons.
    auto* editor = dynamic_cast<SynthPluginEditor*> (getActiveEditor());

    if (editor == nullptr || ! editor->showsPanel())
        if (const int fromMidi = engine.takeRequestedProgram(); fromMidi >= 0)
            selectProgram (fromMidi);
}

void SynthPluginProcessor::selectProgram (int index)
{
    currentProgram.store (index, std::memory_order_release);
    updateHostDisplay (ChangeDetails().withProgramChanged (true));   // a VST3 host's program list follows

    if (auto* editor = dynamic_cast<SynthPluginEditor*> (getActiveEditor()); editor != nullptr && editor->showsPanel())
    {
        editor->selectProgram (index);
        return;
    }

    // As the panel's preset section selects it, from the same folder, with no panel.
    const std::lock_guard<std::mutex> lock (queueWriters);
    PresetStates presets (engine, PluginFolders::preparePresetFolder());
    presets.selectPreset (index);
    PresetReader::installWaveshapes (engine, PresetReader::readValues (presets.getCurrentPreset()).values);
}

//==============================================================================
void SynthPluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    StoredParameterValues values;

    for (int slot = 0; slot < HostParameters::count; ++slot)
        values.set (HostParameters::idOf (slot), soundValue (slot));

    destData = PluginState::write (values, engine.hostTempo.isFollowed());
}

void SynthPluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const std::lock_guard<std::mutex> lock (queueWriters);
    const auto [values, followHostTempo] = PluginState::read (data, sizeInBytes);
    engine.hostTempo.setFollowed (followHostTempo);
    followHostTempoShown = engine.hostTempo.isFollowed();   // the host's own session says so

    for (int slot = 0; slot < HostParameters::count; ++slot)
        restoredValues[(size_t) slot] = values.valueOf (HostParameters::idOf (slot));

    // As kav_render applies its --preset: a restored session is in force from the next
    // sample, with no glide from the sound before.
    PresetReader::apply (engine, values, PresetReader::Onset::immediate);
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
