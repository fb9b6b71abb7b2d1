// SPDX-License-Identifier: GPL-3.0-or-later
// Plays notes into a JACK MIDI input port, as a JACK MIDI keyboard would.
//
// Usage: send_jack_midi <port name part> <event> <milliseconds> [<event> <milliseconds> ...]
// An event is a note, held for its time on MIDI channel 1 at velocity 100, with 300 ms
// of silence before the next, so each can be heard on its own; "h<note>" is a note-on
// whose note-off never comes (a sender stopped mid-note); "p<program>" a program change
// on channel 1. The time after those two is a plain wait.

#include <RtMidi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{
    void pause (long milliseconds)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
    }

    int findPort (RtMidiOut& out, const std::string& namePart)
    {
        for (unsigned int i = 0; i < out.getPortCount(); ++i)
            if (out.getPortName (i).find (namePart) != std::string::npos)
                return (int) i;

        return -1;
    }
}

int main (int argc, char** argv)
{
    if (argc < 4 || argc % 2 != 0)
    {
        std::fprintf (stderr, "usage: send_jack_midi <port name part> <note|h<note>|p<program>> <ms> [...]\n");
        return 2;
    }

    try
    {
        RtMidiOut out (RtMidi::UNIX_JACK, "kav_test_keyboard");
        const int port = findPort (out, argv[1]);

        if (port < 0)
        {
            std::fprintf (stderr, "send_jack_midi: no JACK MIDI port named like %s\n", argv[1]);
            return 1;
        }

        out.openPort ((unsigned int) port);
        pause (100);   // the connection is made on the server's next cycle

        for (int i = 2; i + 1 < argc; i += 2)
        {
            const std::string event = argv[i];

            if (event[0] == 'h' || event[0] == 'p')
            {
                const auto number = (unsigned char) (std::atoi (event.c_str() + 1) & 0x7f);
                const unsigned char noteOn[] = { 0x90, number, 100 };
                const unsigned char programChange[] = { 0xc0, number };

                if (event[0] == 'h')
                    out.sendMessage (noteOn, sizeof noteOn);
                else
                    out.sendMessage (programChange, sizeof programChange);

                pause (std::atol (argv[i + 1]));
                continue;
            }

            const auto note = (unsigned char) std::atoi (argv[i]);
            const unsigned char noteOn[] = { 0x90, note, 100 };
            const unsigned char noteOff[] = { 0x80, note, 0 };
            out.sendMessage (noteOn, sizeof noteOn);
            pause (std::atol (argv[i + 1]));
            out.sendMessage (noteOff, sizeof noteOff);
            pause (300);
        }
    }
    catch (const RtMidiError& error)
    {
        std::fprintf (stderr, "send_jack_midi: %s\n", error.getMessage().c_str());
        return 1;
    }

    return 0;
}
