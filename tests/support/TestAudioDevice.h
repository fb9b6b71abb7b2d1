/*
 * A fake audio device that answers every query from the rate and block size it was built with and
 * does nothing when opened, started or stopped. Open returns an empty error string, which JUCE
 * reads as success, and isOpen and isPlaying always report true.
 */
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** A device that only reports a sample rate, so tests can start the engine as a real
    device would without any sound hardware. */
class TestAudioDevice : public juce::AudioIODevice
{
public:
    explicit TestAudioDevice (double rate, int block = 512)
        : juce::AudioIODevice ("test", "test"), sampleRate (rate), blockSize (block) {}

    juce::StringArray getOutputChannelNames() override       { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override        { return {}; }
    juce::Array<double> getAvailableSampleRates() override   { return { sampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override      { return { blockSize }; }
    int getDefaultBufferSize() override                      { return blockSize; }
    /* The requested channels, rate and block size are ignored; the device keeps the values given
       to its constructor. */
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override                                   { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override                                { return true; }
    juce::String getLastError() override                     { return {}; }
    int getCurrentBufferSizeSamples() override               { return blockSize; }
    double getCurrentSampleRate() override                   { return sampleRate; }
    int getCurrentBitDepth() override                        { return 32; }
    /* The mask 3 sets bits 0 and 1, matching the two output names L and R; no input channel is
       active. */
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override  { return 0; }
    int getOutputLatencyInSamples() override                 { return 0; }
    int getInputLatencyInSamples() override                  { return 0; }

private:
    double sampleRate;
    int blockSize;
};
