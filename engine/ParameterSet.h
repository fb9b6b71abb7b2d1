// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BoolParameter.h"
#include "FloatParameter.h"
#include "IntParameter.h"
#include "ParameterQueue.h"
#include "StoredParameterValues.h"

#include <juce_core/juce_core.h>

#include <memory>

/** The instrument's parameter records, as ParameterTable.h describes them, with a
    handle to each by its name, the queue that carries changes to them and the drain
    that applies those changes, held to each parameter's range. The voices, their
    filters and the arpeggiator read the records through it and need nothing else of
    the engine.

    Threads: the message thread builds and destroys it and writes parameterQueue; the
    audio thread drains the queues and takes the smoothing reads. */
class ParameterSet
{
public:
    /** Told of a preset's resetRequest, for what it asks of the sound beyond the records. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** Audio thread, inside a drain, at the request's place in the queue, so the
            values behind it arrive after it. voiceResetPending is already set. */
        virtual void resetRequested() = 0;
    };

    ParameterSet();

    /** Message thread, before any drain runs (or while none can). */
    void setListener (Listener* newListener) noexcept { listener = newListener; }

    static constexpr int numOscillators = 3;

    // Parameter access. `index` is the position in the kind's collection
    // (float: id, int: id - firstIntId, bool: id - firstBoolId). With useDefault the record's default
    // comes back untouched; without it the audio thread takes a smoothing read.
    // An index that names no record gives 0 / false.
    float getFloatParameterValue (int index, bool useDefault);
    int getIntParameterValue (int index, bool useDefault);
    bool getBoolParameterValue (int index, bool useDefault);

    /** Audio thread: applies every waiting message of parameterQueue. */
    void updateParamatersFromQueue();

    /** Audio thread: applies every waiting message of another queue of the same kind
        the same way (a plug-in host's changes, which arrive on the audio thread). */
    void applyParameterChanges (ParameterQueue& queue);

    /** Message thread: the values a preset stores, each record's target held to its
        range (what the controls show, not how far a glide has got). Moves no record. */
    StoredParameterValues storedValues() const;

    //==========================================================================
    // Handles to the records, by parameter name. Per-oscillator handles are indexed
    // by oscillator k = 0..2, beatActive by step 0..7.
    FloatParameter* masterLevel = nullptr;
    FloatParameter* oscLevel[numOscillators] = {};
    FloatParameter* aAttack = nullptr;
    FloatParameter* aDecay = nullptr;
    FloatParameter* aSustain = nullptr;
    FloatParameter* aRelease = nullptr;
    FloatParameter* fAttack = nullptr;
    FloatParameter* fDecay = nullptr;
    FloatParameter* fSustain = nullptr;
    FloatParameter* fRelease = nullptr;
    FloatParameter* filterQ = nullptr;
    FloatParameter* filterDepth = nullptr;
    FloatParameter* arpeggiatorGate = nullptr;
    FloatParameter* deviceSampleRate = nullptr;

    IntParameter* octaveShift[numOscillators] = {};
    IntParameter* detuneAmount[numOscillators] = {};
    IntParameter* oscWaveshape[numOscillators] = {};
    IntParameter* filterType = nullptr;
    IntParameter* arpeggiatorPattern = nullptr;
    IntParameter* filterCutoff = nullptr;
    IntParameter* arpeggiatorBPM = nullptr;
    IntParameter* arpeggiatorResolution = nullptr;
    IntParameter* arpeggiatorSwing = nullptr;
    IntParameter* arpeggiatorVelocity = nullptr;

    BoolParameter* oscEnabled[numOscillators] = {};
    BoolParameter* beatActive[8] = {};
    BoolParameter* arpeggiatorState = nullptr;
    BoolParameter* arpeggiatorLatchState = nullptr;
    BoolParameter* arpeggiatorVelocityState = nullptr;
    BoolParameter* arpeggiatorStopPending = nullptr;
    BoolParameter* arpeggiatorUnlatchPending = nullptr;
    std::unique_ptr<BoolParameter> voiceResetPending; ///< id 48, in no collection

    // The records, in id order.
    juce::OwnedArray<FloatParameter> floatParameters;
    juce::OwnedArray<IntParameter> intParameters;
    juce::OwnedArray<BoolParameter> boolParameters;
    int intIdOffset = 0;
    int boolIdOffset = 0;

    ParameterQueue parameterQueue;

private:
    void createRecords();
    void findHandles();
    void applyChange (const ParameterChange& change);
    void settleSmoothedValues();

    Listener* listener = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ParameterSet)
};
