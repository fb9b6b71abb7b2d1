// SPDX-License-Identifier: GPL-3.0-or-later
#include "OfflineAudioDevice.h"

// The rate and block size are fixed here; every query below reports them unchanged, whatever
// open() is later asked for.
OfflineAudioDevice::OfflineAudioDevice (double sampleRate, int size)
    : juce::AudioIODevice ("Offline render", "Offline"),
      rate (sampleRate),
      blockSize (size)
{
}

juce::StringArray OfflineAudioDevice::getOutputChannelNames()    { return { "Left", "Right" }; }
juce::StringArray OfflineAudioDevice::getInputChannelNames()     { return {}; }
// The given rate is the only one offered, so a chooser can select nothing else.
juce::Array<double> OfflineAudioDevice::getAvailableSampleRates() { return { rate }; }
juce::Array<int> OfflineAudioDevice::getAvailableBufferSizes()   { return { blockSize }; }
int OfflineAudioDevice::getDefaultBufferSize()                   { return blockSize; }

// Takes no action and returns an empty string, which reports success; the requested rate and
// buffer size are ignored.
juce::String OfflineAudioDevice::open (const juce::BigInteger&, const juce::BigInteger&, double, int)
{
    return {};
}

void OfflineAudioDevice::close() {}
// Always open, yet never playing, since start() keeps no callback and nothing here ever produces
// audio.
bool OfflineAudioDevice::isOpen()                                { return true; }
void OfflineAudioDevice::start (juce::AudioIODeviceCallback*) {}
void OfflineAudioDevice::stop() {}
bool OfflineAudioDevice::isPlaying()                             { return false; }
juce::String OfflineAudioDevice::getLastError()                  { return {}; }

int OfflineAudioDevice::getCurrentBufferSizeSamples()            { return blockSize; }
double OfflineAudioDevice::getCurrentSampleRate()                { return rate; }
int OfflineAudioDevice::getCurrentBitDepth()                     { return 32; }

juce::BigInteger OfflineAudioDevice::getActiveOutputChannels() const
{
    juce::BigInteger channels;
    // Marks channels 0 and 1, the two named by getOutputChannelNames(), as active.
    channels.setRange (0, numOutputChannels, true);
    return channels;
}

juce::BigInteger OfflineAudioDevice::getActiveInputChannels() const { return {}; }
int OfflineAudioDevice::getOutputLatencyInSamples()              { return 0; }
int OfflineAudioDevice::getInputLatencyInSamples()               { return 0; }
