// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Audio.h"
#include "engine/ParameterTable.h"
#include "headless/OfflineRenderer.h"
#include "support/FrequencyMeasure.h"

#include <stk/Stk.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace testrig
{
    constexpr double stkDefaultRate = 44100.0;

    /** STK's rate is one process-wide value, which the engine never reads or writes;
        a test that sets it (to check STK's own classes, or that the engine ignores it)
        leaves it at STK's default again for the next test. */
    struct StkRateRestorer
    {
        ~StkRateRestorer() { stk::Stk::setSampleRate (stkDefaultRate); }
    };

    /** The largest |x[i-1] - 2 x[i] + x[i+1]| for i in [from, to): a click (a jump in
        the level or the slope) stands far above what a steady sound gives. */
    inline float largestSecondDifference (const std::vector<float>& x, std::size_t from, std::size_t to)
    {
        float largest = 0.0f;

        for (std::size_t i = std::max<std::size_t> (from, 1); i < to && i + 1 < x.size(); ++i)
            largest = std::max (largest, std::abs (x[i - 1] - 2.0f * x[i] + x[i + 1]));

        return largest;
    }

    inline double rms (const std::vector<float>& x, std::size_t from, std::size_t to)
    {
        double sum = 0.0;

        for (std::size_t i = from; i < to; ++i)
            sum += (double) x[i] * x[i];

        return to > from ? std::sqrt (sum / (double) (to - from)) : 0.0;
    }

    /** The real engine on the headless host (OfflineRenderer), started at a chosen rate,
        with notes placed at absolute sample positions and stereo output collected block
        by block. */
    class SynthRig
    {
    public:
        /** The largest block render() may be asked for. */
        static constexpr int maxBlockSize = 8192;

        explicit SynthRig (double deviceRate = stkDefaultRate)
            : renderer (deviceRate, maxBlockSize)
        {
        }

        /** The device starts again at another rate, as when the user picks a new one. */
        void restartDevice (double deviceRate)
        {
            OfflineAudioDevice device (deviceRate, maxBlockSize);
            audio.audioDeviceAboutToStart (&device);
        }

        /** Sets a parameter as if it had long since settled: no smoothing left to do. */
        static void settle (FloatParameter& p, float v) { p.target = v; p.smoothed = v; }
        static void settle (IntParameter& p, int v)     { p.target = v; p.smoothed = v; }

        /** Only oscillator k renders; the other strips are switched off. */
        void soloOscillator (int k)
        {
            for (int i = 0; i < Audio::numOscillators; ++i)
                audio.oscEnabled[i]->set (i == k);
        }

        void noteOn (int samplePosition, int note, juce::uint8 velocity = 127)
        {
            pending.addEvent (juce::MidiMessage::noteOn (1, note, velocity), samplePosition);
        }

        void noteOff (int samplePosition, int note)
        {
            pending.addEvent (juce::MidiMessage::noteOff (1, note), samplePosition);
        }

        /** Any MIDI message, at an absolute sample position. */
        void send (int samplePosition, const juce::MidiMessage& message)
        {
            pending.addEvent (message, samplePosition);
        }

        /** Renders the next numSamples in blocks of blockSize (at most maxBlockSize);
            returns the left channel and checks on the way that the right one carries the
            same samples. */
        std::vector<float> render (int numSamples, int blockSize = 512)
        {
            std::vector<float> result;
            result.reserve ((size_t) numSamples);

            for (int done = 0; done < numSamples;)
            {
                const int n = std::min (blockSize, numSamples - done);
                const auto& output = renderBlock (n);
                const float* left = output.getReadPointer (0);
                result.insert (result.end(), left, left + n);
                channelsDiffer = channelsDiffer || ! std::equal (left, left + n, output.getReadPointer (1));
                done += n;
            }

            return result;
        }

        /** Renders one sample per block; after each, calls afterSample with the number of
            samples rendered so far and the left sample just made. */
        template <typename Callback>
        void renderEachSample (int numSamples, Callback&& afterSample)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const float sample = renderBlock (1).getSample (0, 0);
                afterSample (position, sample);
            }
        }

        /** True while any voice of oscillator k holds a note. */
        bool oscillatorBusy (int k)
        {
            for (int i = 0; i < audio.synthesisers[k].getNumVoices(); ++i)
                if (audio.synthesisers[k].getVoice (i)->isVoiceActive())
                    return true;

            return false;
        }

        int getPosition() const { return position; }

        OfflineRenderer renderer;
        Audio& audio = renderer.getEngine();
        bool channelsDiffer = false;

    private:
        /** The next n samples, with the pending events that fall into them. */
        const juce::AudioBuffer<float>& renderBlock (int n)
        {
            juce::MidiBuffer blockEvents;
            for (const auto event : pending)
                if (event.samplePosition >= position && event.samplePosition < position + n)
                    blockEvents.addEvent (event.getMessage(), event.samplePosition - position);

            const auto& output = renderer.renderBlock (n, blockEvents);
            position += n;
            return output;
        }

        juce::MidiBuffer pending;
        int position = 0;
    };
}
