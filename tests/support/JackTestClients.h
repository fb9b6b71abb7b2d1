// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <jack/jack.h>
#include <jack/midiport.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace testrig
{
    /** A JACK client of the test's own, on the server the test runs beside. */
    class JackTestClient
    {
    public:
        explicit JackTestClient (const char* name)
        {
            jack_status_t status {};
            client = jack_client_open (name, JackNoStartServer, &status);
        }

        virtual ~JackTestClient()
        {
            if (client != nullptr)
                jack_client_close (client);
        }

        bool isOpen() const { return client != nullptr && port != nullptr; }
        double sampleRate() const { return (double) jack_get_sample_rate (client); }
        int periodFrames() const { return (int) jack_get_buffer_size (client); }

        /** Connects source to destination, "client:port" each; connections take effect
            within the server's next cycles. */
        bool connect (const std::string& source, const std::string& destination)
        {
            return jack_connect (client, source.c_str(), destination.c_str()) == 0;
        }

        std::string portName() const { return jack_port_name (port); }

    protected:
        bool open (const char* portShortName, const char* type, unsigned long flags)
        {
            if (client == nullptr)
                return false;

            port = jack_port_register (client, portShortName, type, flags, 0);

            if (port == nullptr || jack_set_process_callback (client, processCallback, this) != 0 || jack_activate (client) != 0)
                port = nullptr;

            return isOpen();
        }

        virtual void process (jack_nframes_t numFrames) = 0;

        /** Stops the process calls: each subclass's destructor, before its members go. */
        void deactivate()
        {
            if (client != nullptr)
                jack_deactivate (client);
        }

        jack_client_t* client = nullptr;
        jack_port_t* port = nullptr;

    private:
        static int processCallback (jack_nframes_t numFrames, void* self)
        {
            static_cast<JackTestClient*> (self)->process (numFrames);
            return 0;
        }
    };

    /** Plays chosen MIDI messages at chosen frames of one period, as a sequencer places
        notes inside a period. */
    class JackTestSequencer : public JackTestClient
    {
    public:
        struct Event { int frame; std::vector<unsigned char> bytes; };

        explicit JackTestSequencer (const char* name) : JackTestClient (name)
        {
            open ("midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
        }

        ~JackTestSequencer() override { deactivate(); }

        /** Writes the events into the next period that begins, each at its frame; true
            once that period has gone out. */
        bool playInOnePeriod (std::vector<Event> toPlay, int timeoutMs = 5000)
        {
            events = std::move (toPlay);
            played.store (false);
            armed.store (true, std::memory_order_release);

            for (int waited = 0; ! played.load() && waited < timeoutMs; waited += 5)
                juce::Thread::sleep (5);

            return played.load();
        }

    private:
        void process (jack_nframes_t numFrames) override
        {
            auto* buffer = jack_port_get_buffer (port, numFrames);
            jack_midi_clear_buffer (buffer);

            if (! armed.load (std::memory_order_acquire))
                return;

            for (const auto& event : events)
                jack_midi_event_write (buffer, (jack_nframes_t) event.frame, event.bytes.data(), event.bytes.size());

            armed.store (false);
            played.store (true);
        }

        std::vector<Event> events;   // written before arming, read by JACK's thread while armed
        std::atomic<bool> armed { false }, played { false };
    };

    /** Records what reaches its audio input, into room reserved up front. */
    class JackTestRecorder : public JackTestClient
    {
    public:
        JackTestRecorder (const char* name, int capacityFrames) : JackTestClient (name), samples ((size_t) capacityFrames)
        {
            open ("in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput);
        }

        ~JackTestRecorder() override { deactivate(); }

        void start() { recording.store (true, std::memory_order_release); }
        void stop() { recording.store (false, std::memory_order_release); }

        /** What was recorded; call once stopped. */
        std::vector<float> recorded() const
        {
            return { samples.begin(), samples.begin() + (long) written.load (std::memory_order_acquire) };
        }

    private:
        void process (jack_nframes_t numFrames) override
        {
            if (! recording.load (std::memory_order_acquire))
                return;

            const auto* in = static_cast<const float*> (jack_port_get_buffer (port, numFrames));
            auto at = written.load (std::memory_order_relaxed);
            const auto count = std::min ((size_t) numFrames, samples.size() - at);
            std::copy (in, in + count, samples.begin() + (long) at);
            written.store (at + count, std::memory_order_release);
        }

        std::vector<float> samples;
        std::atomic<size_t> written { 0 };
        std::atomic<bool> recording { false };
    };
}
