// SPDX-License-Identifier: GPL-3.0-or-later
#include "OfflineRenderer.h"

#include <cmath>

OfflineRenderer::OfflineRenderer (double rate, int size)
    : blockSize (size),
      device (rate, size),
      output (OfflineAudioDevice::numOutputChannels, size)
{
    // Announces the device as a real start would, so the engine holds the rate and block size
    // before the first renderBlock().
    engine.audioDeviceAboutToStart (&device);
}

const juce::AudioBuffer<float>& OfflineRenderer::renderBlock (int numSamples, const juce::MidiBuffer& midi)
{
    // The output buffer was sized to blockSize at construction; a longer block would write past
    // it.
    jassert (numSamples > 0 && numSamples <= blockSize);

    engine.processBlock (output.getArrayOfWritePointers(), output.getNumChannels(), numSamples, &midi);
    measure (numSamples);
    return output;
}

void OfflineRenderer::measure (int numSamples)
{
    for (int channel = 0; channel < output.getNumChannels(); ++channel)
    {
        const float* samples = output.getReadPointer (channel);

        for (int i = 0; i < numSamples; ++i)
        {
            const float magnitude = std::abs (samples[i]);

            // Non-finite samples only raise the flag and never reach the peak, so the peak stays a
            // finite level.
            if (! std::isfinite (magnitude))
                nonFiniteSeen = true;
            else if (magnitude > peakLevel)
                peakLevel = magnitude;
        }
    }
}
