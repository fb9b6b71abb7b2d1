// SPDX-License-Identifier: GPL-3.0-or-later
#include "Arpeggiator.h"

#include "engine/ParameterSet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>

namespace
{
    constexpr int outputChannel = 1;

    // The notes of the busiest block the host's tempo can make (a step every 80
    // samples at 999 BPM, 24ths and 8 kHz) and every owed note-off, many times over.
    constexpr int gridOutputBytes = 64 * 1024;

    // Real sample rates keep a step far shorter than this; the bound only keeps the
    // step arithmetic inside int when a nonsense rate arrives.
    constexpr int longestStep = std::numeric_limits<int>::max() / 16;

    /** Truncation toward zero, as a plain cast does, but without the undefined result a
        plain cast gives for NaN or values beyond int: a garbage sample rate or gate
        from the queue must not derail the step clock. */
    template <typename Float>
    int truncateToInt (Float value)
    {
        if (std::isnan (value))
            return 0;

        constexpr auto lowest = (Float) std::numeric_limits<int>::min();
        constexpr auto highest = (Float) std::numeric_limits<int>::max();

        if (value <= lowest)
            return std::numeric_limits<int>::min();

        if (value >= highest)
            return std::numeric_limits<int>::max();

        return (int) value;
    }

    void writeNoteOff (juce::MidiBuffer& midi, int note, int position)
    {
        midi.addEvent (juce::MidiMessage::noteOff (outputChannel, note), juce::jmax (0, position));
    }
}

Arpeggiator::Arpeggiator (ParameterSet& p) : parameters (p)
{
    pattern.ensureStorageAllocated (numNotes);
    gridOutput.ensureSize (gridOutputBytes);
}

Arpeggiator::~Arpeggiator()
{
    stopTimer();
}

//==============================================================================
void Arpeggiator::fillBuffer (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, const SongPosition* song)
{
    applyPendingReset();

    const int blockLength = buffer.getNumSamples();

    if (song != nullptr && song->hasTempo())
        return followSong (midi, blockLength, *song);

    if (hostClock.isRunning())
        leaveSong();

    updateBPM();

    // Only ever raise the flag here: a plain store of the combined value could undo
    // a raise the message thread made meanwhile.
    if (updateNoteOns (midi))
        notesChanged.store (true, std::memory_order_relaxed);

    midi.clear();

    const int present = countPresentNotes();

    if (present > 0 && waitingForNotes)
    {
        cyclePosition = 0;
        waitingForNotes = false;
    }

    const bool allReleased = present == 0 && notesChanged.load (std::memory_order_relaxed);

    if (present > 0 || allReleased)
    {
        writeOwedNoteOffs (midi, blockLength, allReleased);
        playCurrentStep (midi, blockLength);
    }

    if (present == 0)
    {
        waitingForNotes = true;
        currentStep = 0;
    }

    cyclePosition += blockLength;

    // The cycle wraps when it is full, not one sample later: a block ending exactly on
    // the cycle boundary must leave the clock at 0, or the first step of the next cycle
    // would be due at once and sound together with the last step of this one.
    if (cycleLength <= 0)
        cyclePosition = 0;
    else if (cyclePosition >= cycleLength)
        cyclePosition -= cycleLength;
}

void Arpeggiator::handleException (juce::MidiBuffer& midi)
{
    applyPendingReset();

    for (int note = 0; note < numNotes; ++note)
    {
        if (soundingNotes[note] || heldNotes[note] || latchedNotes[note])
        {
            writeNoteOff (midi, note, 0);
            soundingNotes[note] = false;
            heldNotes[note] = false;
            latchedNotes[note] = false;
        }
    }
}

void Arpeggiator::reset()
{
    // The two shared flags take effect at once. The tables and the clock belong to the
    // audio thread, which clears them itself before it next touches them; so a reset
    // from the message thread (the ON switch) can never race a block in progress.
    notesChanged.store (false, std::memory_order_relaxed);
    chordArmed.store (true, std::memory_order_relaxed);
    resetPending.store (true, std::memory_order_release);
}

void Arpeggiator::setListener (Listener* l)
{
    listener.store (l);

    // A flash that loaded the old listener counted itself in before it did (the two are
    // sequentially consistent), so once the count is seen at 0 no call can still reach
    // the old listener. Only this side waits; the audio thread never does.
    while (flashesInProgress.load() != 0)
        std::this_thread::yield();
}

void Arpeggiator::timerCallback()
{
    chordArmed.store (true, std::memory_order_relaxed);
    stopTimer();
}

//==============================================================================
void Arpeggiator::updateBPM()
{
    // The read order and the single/double precision mix below fix the step lengths.
    sampleRate = parameters.deviceSampleRate->currentValue();
    const int bpm = parameters.arpeggiatorBPM->currentValue();
    const int samplesPerBeat = truncateToInt ((1.0f / ((float) bpm / 60.0f)) * sampleRate);

    resolution = parameters.arpeggiatorResolution->currentValue();
    swing = parameters.arpeggiatorSwing->currentValue();
    gate = parameters.arpeggiatorGate->currentValue();

    samplesPerStep = juce::jlimit (-longestStep, longestStep,
                                   truncateToInt ((float) samplesPerBeat / ((float) resolution * 0.25f)));

    const float swingFactor = (float) swing / 100.0f;
    swingOffset = juce::jlimit (-longestStep, longestStep,
                                truncateToInt ((double) swingFactor * ((double) samplesPerBeat / ((double) resolution / 1.5))));

    cycleLength = numSteps * samplesPerStep;
}

bool Arpeggiator::updateNoteOns (juce::MidiBuffer& midi)
{
    bool changed = false;

    // Raw bytes rather than MidiMessage objects: copying a long sysex message would allocate.
    for (const auto event : midi)
    {
        if (event.numBytes < 3)
            continue;

        const int status = event.data[0] & 0xf0;
        const int note = event.data[1];
        const int velocity = event.data[2];

        // All notes off and all sound off, on any channel: every key counts as released,
        // or the notes of keys held when a device sends its panic would play on.
        if (status == 0xb0 && (note == 120 || note == 123))
        {
            if (! parameters.arpeggiatorLatchState->currentValue() && releaseHeldKeys())
                changed = true;

            continue;
        }

        if (note >= numNotes || (status != 0x80 && status != 0x90))
            continue;

        const bool latch = parameters.arpeggiatorLatchState->currentValue();

        if (status == 0x90 && velocity > 0)
        {
            handleNoteOn (note, velocity);
            changed = true;
        }
        else if (! latch)
        {
            heldNotes[note] = false;
            soundingNotes[note] = true;
            noteOffCountdown[note] = juce::jmax (0, truncateToInt ((float) samplesPerStep * gate));
            changed = true;
        }
    }

    return changed;
}

void Arpeggiator::handleNoteOn (int note, int velocity)
{
    if (parameters.arpeggiatorLatchState->currentValue())
    {
        if (isChordArmed())
        {
            std::fill (std::begin (heldNotes), std::end (heldNotes), false);
            std::fill (std::begin (latchedNotes), std::end (latchedNotes), false);
            chordArmed.store (false, std::memory_order_relaxed);
            chordCaptureStartMs = juce::Time::getMillisecondCounterHiRes();
        }

        latchedNotes[note] = true;
    }
    else
    {
        heldNotes[note] = true;
    }

    noteVelocities[note] = velocity;
}

bool Arpeggiator::releaseHeldKeys()
{
    bool released = false;

    for (int note = 0; note < numNotes; ++note)
    {
        if (heldNotes[note])
        {
            // As the note-off of each key: the note stops one gate length later.
            heldNotes[note] = false;
            soundingNotes[note] = true;
            noteOffCountdown[note] = juce::jmax (0, truncateToInt ((float) samplesPerStep * gate));
            released = true;
        }
    }

    return released;
}

bool Arpeggiator::isChordArmed() const
{
    // The capture window is timed here on the monotonic clock instead of by starting
    // the timer: juce::Timer::startTimer takes the timer thread's lock and may grow its
    // queue, neither of which the audio thread may do. Reading the clock is lock-free,
    // and a window that has run out counts exactly as if the timer had fired.
    if (chordArmed.load (std::memory_order_relaxed))
        return true;

    return juce::Time::getMillisecondCounterHiRes() - chordCaptureStartMs >= chordCaptureMs;
}

void Arpeggiator::buildPattern (int type)
{
    const bool latch = parameters.arpeggiatorLatchState->currentValue();

    if (latch && latchTransferPending)
    {
        bool moved = false;

        for (int note = 0; note < numNotes; ++note)
        {
            if (heldNotes[note])
            {
                latchedNotes[note] = true;
                moved = true;
            }
        }

        latchTransferPending = false;

        // Keys carried over from before latch mode are replaced by the next chord. With
        // nothing carried over there is nothing to replace, and arming anyway would cut
        // short a chord whose capture window is open right now: its first key is what
        // caused this rebuild, and its other keys would each start a chord of their own.
        if (moved)
            chordArmed.store (true, std::memory_order_relaxed);
    }

    const bool* source = latch ? latchedNotes : heldNotes;

    pattern.clearQuick(); // keeps the storage reserved in the constructor

    switch (type)
    {
        case 1:
        case 3:
            for (int note = 0; note < numNotes; ++note)
                if (source[note])
                    pattern.add (note);

            randomOrder = type == 3;
            break;

        case 2:
            for (int note = numNotes - 1; note >= 0; --note)
                if (source[note])
                    pattern.add (note);

            randomOrder = false;
            break;

        default:
            break;
    }

    if (! latch)
        latchTransferPending = true;

    builtPatternType = type;
    patternPosition = 0;
}

int Arpeggiator::getNextNote()
{
    const int size = pattern.size();

    if (randomOrder && size >= 2)
    {
        // The pattern holds each note once, so at most one entry is refused.
        int index;

        do
        {
            index = std::rand() % size;
        }
        while (pattern.getUnchecked (index) == lastNote);

        lastNote = pattern.getUnchecked (index);
        return lastNote;
    }

    int index = patternPosition;

    // A rebuilt pattern restarts at its first entry; don't play the note just heard twice.
    if (size >= 2 && juce::isPositiveAndBelow (index, size) && pattern.getUnchecked (index) == lastNote)
        index = index + 1 < size ? index + 1 : 0;

    const int note = juce::isPositiveAndBelow (index, size) ? pattern.getUnchecked (index) : 0;

    patternPosition = index + 1 < size ? index + 1 : 0;
    lastNote = note;
    return note;
}

//==============================================================================
int Arpeggiator::countPresentNotes() const
{
    int count = 0;

    for (int note = 0; note < numNotes; ++note)
        if (isPresent (note))
            ++count;

    return count;
}

int Arpeggiator::stepVelocity (int note)
{
    return parameters.arpeggiatorVelocityState->currentValue() ? parameters.arpeggiatorVelocity->currentValue()
                                                               : noteVelocities[note];
}

bool Arpeggiator::isSilencedThisBlock() const
{
    // A stop or unlatch request silences this very block with note-offs at sample 0,
    // which would come before a note-on written here and leave that note hanging.
    return parameters.arpeggiatorStopPending->currentValue() || parameters.arpeggiatorUnlatchPending->currentValue();
}

bool Arpeggiator::isPresent (int note) const
{
    return heldNotes[note] || latchedNotes[note];
}

void Arpeggiator::writeOwedNoteOffs (juce::MidiBuffer& midi, int blockLength, bool allReleased)
{
    for (int note = 0; note < numNotes; ++note)
    {
        if (! soundingNotes[note])
            continue;

        // Once the last key is gone every owed note-off goes out now, even the ones
        // due after this block, so the next chord starts from a clean slate.
        if (! allReleased && noteOffCountdown[note] > blockLength)
        {
            noteOffCountdown[note] -= blockLength;
            continue;
        }

        writeNoteOff (midi, note, noteOffCountdown[note]);
        soundingNotes[note] = false;
    }
}

void Arpeggiator::playCurrentStep (juce::MidiBuffer& midi, int blockLength)
{
    const int step = currentStep;
    const int stepEnd = (step + 1) * samplesPerStep - cyclePosition;

    if (! parameters.beatActive[step]->currentValue())
    {
        // An inactive step only moves the step index on at its boundary.
        if (blockLength >= stepEnd)
            advanceStep();

        needNextNote = true;
        return;
    }

    if (patternNeedsRebuild())
    {
        buildPattern (parameters.arpeggiatorPattern->currentValue());
        notesChanged.store (false, std::memory_order_relaxed);
        needNextNote = true;
    }

    if (needNextNote)
    {
        currentNote = getNextNote();
        noteOnCountdown[currentNote] = stepEnd;

        if (step % 2 == 1 && swingOffset != 0)
            noteOnCountdown[currentNote] += swingOffset;
    }

    if (! isPresent (currentNote))
        return;

    if (noteOnCountdown[currentNote] > blockLength)
    {
        noteOnCountdown[currentNote] -= blockLength;
        needNextNote = false;
        return;
    }

    const int velocity = stepVelocity (currentNote);

    const bool silencedThisBlock = isSilencedThisBlock();

    if (! silencedThisBlock)
        midi.addEvent (juce::MidiMessage::noteOn (outputChannel, currentNote, (juce::uint8) velocity),
                       juce::jmax (0, noteOnCountdown[currentNote]));

    soundingNotes[currentNote] = true;
    noteOffCountdown[currentNote] = truncateToInt ((float) samplesPerStep * gate);
    needNextNote = true;

    if (! silencedThisBlock)
        flash (step);

    advanceStep();
}

bool Arpeggiator::patternNeedsRebuild() const
{
    // The panel queues a new pattern and then raises notesChanged directly; when the
    // message misses this block's drain, the flag alone rebuilds with the old order. The
    // order is therefore compared with the parameter too, and the message, drained in a
    // later block, rebuilds again. peekValue() takes no smoothing step (none is due:
    // the pattern follows its target at once).
    return notesChanged.load (std::memory_order_relaxed)
           || builtPatternType != parameters.arpeggiatorPattern->peekValue();
}

void Arpeggiator::flash (int step)
{
    flashesInProgress.fetch_add (1);

    if (auto* l = listener.load())
        l->shouldFlash (step);

    flashesInProgress.fetch_sub (1);
}

void Arpeggiator::advanceStep()
{
    currentStep = currentStep < numSteps - 1 ? currentStep + 1 : 0;
}

//==============================================================================
void Arpeggiator::applyPendingReset()
{
    if (resetPending.exchange (false, std::memory_order_acquire))
        clearPlayingState();
}

void Arpeggiator::clearPlayingState()
{
    std::fill (std::begin (heldNotes), std::end (heldNotes), false);
    std::fill (std::begin (noteVelocities), std::end (noteVelocities), 0);
    std::fill (std::begin (soundingNotes), std::end (soundingNotes), false);
    std::fill (std::begin (latchedNotes), std::end (latchedNotes), false);
    std::fill (std::begin (noteOffCountdown), std::end (noteOffCountdown), 0);
    std::fill (std::begin (noteOnCountdown), std::end (noteOnCountdown), 0);

    cyclePosition = 0;
    waitingForNotes = true;
    currentStep = 0;
    patternPosition = 0;
    needNextNote = true;
    currentNote = 0;

    // On the host's tempo the next block finds its place in the song afresh.
    hostClock.forget();
}

//==============================================================================
void Arpeggiator::followSong (juce::MidiBuffer& midi, int blockLength, const SongPosition& song)
{
    // The preset's reads, in their order, as in every block: its own tempo glides on
    // unheard and is where it would have been when the host's tempo goes away.
    updateBPM();

    const auto grid = gridFor (song);

    if (! (grid.quartersPerSample > 0.0))
    {
        midi.clear();   // no usable rate: nothing can be placed
        return;
    }

    if (hostClock.beginBlock (song, grid, blockLength))
        startPatternAfresh();

    gridGateSamples = juce::jmax (0, truncateToInt ((double) gate * grid.stepQuarters / grid.quartersPerSample));
    gridOutput.clear();

    // Keys and steps in the order of their samples: a key struck on a step's own sample
    // is in that step, so the same song plays the same way in blocks of any size.
    for (const auto event : midi)
    {
        const int position = juce::jlimit (0, blockLength, event.samplePosition);
        playStepsBefore (position);
        takeEventOnGrid (event, position);
    }

    playStepsBefore (blockLength);
    countDownNoteOffs (blockLength);
    hostClock.endBlock (blockLength);

    midi.clear();
    midi.addEvents (gridOutput, 0, -1, 0);
    gridOutput.clear();
}

void Arpeggiator::leaveSong()
{
    // Back on the preset's tempo: the steps start over as if the keys had just come,
    // one step from this block's start. Owed note-offs count from the block's start in
    // both ways, so they carry over.
    hostClock.forget();
    cyclePosition = 0;
    currentStep = 0;
    needNextNote = true;
}

HostStepClock::Grid Arpeggiator::gridFor (const SongPosition& song) const
{
    // Resolution counts steps per four beats, and full swing moves an odd step by 0.375
    // of a step, as on the preset's tempo.
    const int stepsPerFourBeats = resolution > 0 ? resolution : 8;
    HostStepClock::Grid grid;
    grid.quartersPerSample = sampleRate > 0.0f && std::isfinite (sampleRate) ? song.bpm / 60.0 / (double) sampleRate : 0.0;
    grid.stepQuarters = 4.0 / stepsPerFourBeats;
    grid.swingQuarters = (double) swing / 100.0 * 1.5 / stepsPerFourBeats;
    return grid;
}

void Arpeggiator::takeEventOnGrid (const juce::MidiMessageMetadata& event, int position)
{
    if (event.numBytes < 3)
        return;

    const int status = event.data[0] & 0xf0;
    const int note = event.data[1];
    const int velocity = event.data[2];
    const bool latch = parameters.arpeggiatorLatchState->currentValue();

    // A released key's note keeps the note-off its step gave it.
    if (status == 0xb0 && (note == 120 || note == 123))
    {
        if (! latch)
            for (auto& held : heldNotes)
                held = false;

        notesChanged.store (true, std::memory_order_relaxed);
        return;
    }

    if (note >= numNotes || (status != 0x80 && status != 0x90))
        return;

    if (status == 0x90 && velocity > 0)
    {
        const bool firstKey = countPresentNotes() == 0;
        handleNoteOn (note, velocity);
        notesChanged.store (true, std::memory_order_relaxed);

        // A chord from silence starts at its first note; with the transport standing
        // still it also starts the steps, on its own sample.
        if (firstKey)
        {
            if (! hostClock.followsSong())
                hostClock.startAt (position);

            startPatternAfresh();
        }
    }
    else if (! latch)
    {
        heldNotes[note] = false;
        notesChanged.store (true, std::memory_order_relaxed);
    }
}

void Arpeggiator::playStepsBefore (int limit)
{
    std::int64_t step = 0;
    int position = 0;

    while (hostClock.takeStepBefore (limit, step, position))
        playGridStep (step, position);
}

void Arpeggiator::playGridStep (std::int64_t songStep, int position)
{
    // A note-off due on this very sample goes first, so a note struck again here restarts.
    writeNoteOffsDueBy (position);

    const int step = HostStepClock::stepInCycle (songStep, numSteps);
    currentStep = step;

    if (! parameters.beatActive[step]->currentValue() || countPresentNotes() == 0)
        return;

    if (patternNeedsRebuild())
    {
        buildPattern (parameters.arpeggiatorPattern->currentValue());
        notesChanged.store (false, std::memory_order_relaxed);
    }

    currentNote = getNextNote();

    if (! isPresent (currentNote))
        return;

    const int velocity = stepVelocity (currentNote);
    const bool silencedThisBlock = isSilencedThisBlock();

    if (! silencedThisBlock)
    {
        gridOutput.addEvent (juce::MidiMessage::noteOn (outputChannel, currentNote, (juce::uint8) velocity), position);
        flash (step);
    }

    soundingNotes[currentNote] = true;
    noteOffCountdown[currentNote] = position + gridGateSamples;
}

void Arpeggiator::writeNoteOffsDueBy (int position)
{
    for (int note = 0; note < numNotes; ++note)
    {
        if (soundingNotes[note] && noteOffCountdown[note] <= position)
        {
            writeNoteOff (gridOutput, note, noteOffCountdown[note]);
            soundingNotes[note] = false;
        }
    }
}

void Arpeggiator::countDownNoteOffs (int blockLength)
{
    writeNoteOffsDueBy (blockLength - 1);

    for (int note = 0; note < numNotes; ++note)
        if (soundingNotes[note])
            noteOffCountdown[note] -= blockLength;
}

void Arpeggiator::startPatternAfresh()
{
    patternPosition = 0;
    lastNote = -1;
    notesChanged.store (true, std::memory_order_relaxed);
}
