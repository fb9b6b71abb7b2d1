#pragma once

#include "engine/Audio.h"
#include "engine/ParameterTable.h"
#include "support/TestAudioDevice.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <stk/Stk.h>

#include <cmath>
#include <vector>

namespace testrig
{
    constexpr double stkDefaultRate = 44100.0;

    /** STK's rate is one process-wide value; whatever a test does to it, the next test
        starts at STK's default again. */
    struct StkRateRestorer
    {
        ~StkRateRestorer() { stk::Stk::setSampleRate (stkDefaultRate); }
    };

    /** The real engine without devices, started at a chosen rate, with notes placed at
        absolute sample positions and stereo output collected block by block. */
    class SynthRig
    {
    public:
        explicit SynthRig (double deviceRate = stkDefaultRate)
        {
            TestAudioDevice device (deviceRate);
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

        /** Renders the next numSamples in blocks of blockSize; returns the left channel
            and checks on the way that the right one carries the same samples. */
        std::vector<float> render (int numSamples, int blockSize = 512)
        {
            std::vector<float> result;
            result.reserve ((size_t) numSamples);

            for (int done = 0; done < numSamples;)
            {
                const int n = std::min (blockSize, numSamples - done);
                renderBlock (n);
                result.insert (result.end(), left.begin(), left.begin() + n);
                channelsDiffer = channelsDiffer || ! std::equal (left.begin(), left.begin() + n, right.begin());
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
                renderBlock (1);
                afterSample (position, left[0]);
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

        testrig::StkRateRestorer stkRateRestorer; // destroyed after the engine
        Audio audio { Audio::Devices::none };
        bool channelsDiffer = false;

    private:
        void renderBlock (int n)
        {
            left.assign ((size_t) n, 0.0f);
            right.assign ((size_t) n, 0.0f);
            float* channels[] = { left.data(), right.data() };

            juce::MidiBuffer blockEvents;
            for (const auto event : pending)
                if (event.samplePosition >= position && event.samplePosition < position + n)
                    blockEvents.addEvent (event.getMessage(), event.samplePosition - position);

            audio.processBlock (channels, 2, n, &blockEvents);
            position += n;
        }

        juce::MidiBuffer pending;
        std::vector<float> left, right;
        int position = 0;
    };

    /** Frequency from the rising zero crossings of samples [from, to), each crossing
        placed between its two samples by linear interpolation. */
    inline double measureFrequency (const std::vector<float>& samples, size_t from, size_t to, double sampleRate)
    {
        double first = -1.0, last = -1.0;
        int crossings = 0;

        for (size_t i = from + 1; i < to; ++i)
        {
            if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
            {
                const double t = (double) (i - 1) + samples[i - 1] / (double) (samples[i - 1] - samples[i]);
                if (crossings == 0)
                    first = t;
                last = t;
                ++crossings;
            }
        }

        return crossings < 2 ? 0.0 : (crossings - 1) * sampleRate / (last - first);
    }
}
