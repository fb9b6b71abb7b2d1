#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>

class Audio;

/** Placeholder arpeggiator with the final interface; its calls do nothing yet. */
class Arpeggiator : public juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void shouldFlash (int step) = 0;
    };

    explicit Arpeggiator (Audio& audio);

    void fillBuffer (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void handleException (juce::MidiBuffer& midi);
    void reset();
    void setListener (Listener* l) { listener = l; }
    void timerCallback() override {}

    std::atomic<bool> chordArmed { true };
    std::atomic<bool> notesChanged { false };

private:
    Audio& audio;
    Listener* listener = nullptr;
};
