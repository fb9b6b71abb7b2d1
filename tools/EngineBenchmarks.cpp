// SPDX-License-Identifier: GPL-3.0-or-later
// kav_bench: how many times faster than real time the engine renders its fixed
// workloads. Run a Release build; see README, "Benchmarks".
//
// kav_bench --profile <workload> <blocks> renders one workload for a fixed number of
// steady blocks with no timing around it, for instruction counts under callgrind:
// only renderSteadyBlocks() needs collecting.

#include "EngineWorkload.h"
#include "voices/BlockSine.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
    constexpr int warmUpBlocks = (int) EngineWorkload::sampleRate / EngineWorkload::blockSize;   // about a second

    void renderWorkload (benchmark::State& state, EngineWorkload::Kind kind)
    {
        const EngineWorkload workload (kind);
        OfflineRenderer renderer (EngineWorkload::sampleRate, EngineWorkload::blockSize);
        workload.prepare (renderer);

        juce::int64 block = 0;

        for (; block < warmUpBlocks; ++block)
            renderer.renderBlock (EngineWorkload::blockSize, workload.midiForBlock (block));

        const auto start = std::chrono::steady_clock::now();

        for (auto _ : state)
            benchmark::DoNotOptimize (renderer.renderBlock (EngineWorkload::blockSize, workload.midiForBlock (block++))
                                              .getReadPointer (0));

        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;

        // Seconds of audio per second of wall time, and per second of this thread's CPU
        // time (steadier on a machine shared with other work).
        const double audioSeconds = (double) state.iterations() * EngineWorkload::blockSize / EngineWorkload::sampleRate;
        state.counters["rtf_wall"] = audioSeconds / wall.count();
        state.counters["rtf_cpu"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
        state.SetLabel (workload.getName());
    }

    struct NamedWorkload { const char* name; EngineWorkload::Kind kind; };

    const NamedWorkload workloads[] = {
        { "sweptFilterChord",  EngineWorkload::Kind::sweptFilterChord },
        { "fixedFilterChord",  EngineWorkload::Kind::fixedFilterChord },
        { "arpeggiatedChord",  EngineWorkload::Kind::arpeggiatedChord },
        { "movingFilterChord", EngineWorkload::Kind::movingFilterChord },
        { "bandLimitedMovingChord",  EngineWorkload::Kind::bandLimitedMovingChord },
        { "bandLimitedSettledChord", EngineWorkload::Kind::bandLimitedSettledChord },
    };

    __attribute__ ((noinline)) float renderSteadyBlocks (OfflineRenderer& renderer, const EngineWorkload& workload,
                                                         juce::int64 firstBlock, int numBlocks)
    {
        float sum = 0.0f;

        for (juce::int64 block = firstBlock; block < firstBlock + numBlocks; ++block)
            sum += renderer.renderBlock (EngineWorkload::blockSize, workload.midiForBlock (block)).getSample (0, 0);

        return sum;
    }

    int profile (const juce::String& name, int numBlocks)
    {
        for (const auto& w : workloads)
        {
            if (name != w.name)
                continue;

            const EngineWorkload workload (w.kind);
            OfflineRenderer renderer (EngineWorkload::sampleRate, EngineWorkload::blockSize);
            workload.prepare (renderer);

            for (juce::int64 block = 0; block < warmUpBlocks; ++block)
                renderer.renderBlock (EngineWorkload::blockSize, workload.midiForBlock (block));

            const float sum = renderSteadyBlocks (renderer, workload, warmUpBlocks, numBlocks);
            std::printf ("%s: %d blocks rendered (%g)\n", w.name, numBlocks, (double) sum);
            return 0;
        }

        std::fprintf (stderr, "kav_bench: unknown workload \"%s\"\n", name.toRawUTF8());
        return 2;
    }

    /** A stretch of the arguments a band-limited saw gives sin: its phase (below pi) and
        m times it, here for 220 Hz at 48 kHz (m = 217), one stretch after another. */
    class SawSineArguments
    {
    public:
        static constexpr int stretch = 64;

        const double* next()
        {
            for (int i = 0; i < stretch; i += 2)
            {
                arguments[(size_t) i] = phase;
                arguments[(size_t) i + 1] = 217.0 * phase;
                phase += step;
                if (phase >= M_PI)
                    phase -= M_PI;
            }

            return arguments.data();
        }

    private:
        std::vector<double> arguments = std::vector<double> (stretch);
        double phase = 0.0;
        const double step = M_PI * 220.0 / 48000.0;
    };

    // The generators' sine one call at a time from the C library, and as BlockSine
    // works it out (the same results, bit for bit): sines per second.
    void librarySines (benchmark::State& state)
    {
        SawSineArguments source;
        std::vector<double> sines (SawSineArguments::stretch);

        for (auto _ : state)
        {
            const double* arguments = source.next();

            for (int i = 0; i < SawSineArguments::stretch; ++i)
                sines[(size_t) i] = std::sin (arguments[i]);

            benchmark::DoNotOptimize (sines.data());
        }

        state.SetItemsProcessed (state.iterations() * SawSineArguments::stretch);
    }

    void blockSines (benchmark::State& state)
    {
        SawSineArguments source;
        std::vector<double> sines (SawSineArguments::stretch);

        for (auto _ : state)
        {
            BlockSine::compute (source.next(), sines.data(), SawSineArguments::stretch);
            benchmark::DoNotOptimize (sines.data());
        }

        state.SetItemsProcessed (state.iterations() * SawSineArguments::stretch);
        state.SetLabel (BlockSine::isAvailable (BlockSine::Path::avx512) ? "replica, eight lanes"
                        : BlockSine::isAvailable (BlockSine::Path::avx2) ? "replica, four lanes" : "the library's sin");
    }

    void sweptFilterChord (benchmark::State& state)  { renderWorkload (state, EngineWorkload::Kind::sweptFilterChord); }
    void fixedFilterChord (benchmark::State& state)  { renderWorkload (state, EngineWorkload::Kind::fixedFilterChord); }
    void arpeggiatedChord (benchmark::State& state)  { renderWorkload (state, EngineWorkload::Kind::arpeggiatedChord); }
    void movingFilterChord (benchmark::State& state) { renderWorkload (state, EngineWorkload::Kind::movingFilterChord); }
    void bandLimitedMovingChord (benchmark::State& state)  { renderWorkload (state, EngineWorkload::Kind::bandLimitedMovingChord); }
    void bandLimitedSettledChord (benchmark::State& state) { renderWorkload (state, EngineWorkload::Kind::bandLimitedSettledChord); }
}

BENCHMARK (sweptFilterChord)->Unit (benchmark::kMicrosecond);
BENCHMARK (fixedFilterChord)->Unit (benchmark::kMicrosecond);
BENCHMARK (arpeggiatedChord)->Unit (benchmark::kMicrosecond);
BENCHMARK (movingFilterChord)->Unit (benchmark::kMicrosecond);
BENCHMARK (bandLimitedMovingChord)->Unit (benchmark::kMicrosecond);
BENCHMARK (bandLimitedSettledChord)->Unit (benchmark::kMicrosecond);
BENCHMARK (librarySines);
BENCHMARK (blockSines);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;   // the framework's singletons expect a message manager

    if (argc == 4 && juce::String (argv[1]) == "--profile")
        return profile (argv[2], juce::String (argv[3]).getIntValue());

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
