// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParameterSet.h"

#include "ParameterTable.h"

#include <cmath>

namespace
{
    bool isValidIndex (int index, int size) { return index >= 0 && index < size; }
}

ParameterSet::ParameterSet()
{
    createRecords();
    findHandles();
}

void ParameterSet::createRecords()
{
    using namespace ParameterIds;

    for (int i = 0; i < numFloat; ++i)
    {
        const auto& row = floatParameterTable[i];
        floatParameters.add (new FloatParameter (i, row.defaultValue, row.targetWeight, row.previousWeight));
    }

    for (int i = 0; i < numInt; ++i)
    {
        const auto& row = intParameterTable[i];
        intParameters.add (new IntParameter (firstIntId + i, row.defaultValue, row.minValue, row.maxValue,
                                             row.targetWeight, row.previousWeight));
    }

    for (int i = 0; i < numBool; ++i)
        boolParameters.add (new BoolParameter (firstBoolId + i, boolParameterTable[i].defaultValue));

    voiceResetPending = std::make_unique<BoolParameter> (ParameterIds::voiceResetPending, false);

    intIdOffset = floatParameters.size();
    boolIdOffset = floatParameters.size() + intParameters.size();
    jassert (intIdOffset == firstIntId && boolIdOffset == firstBoolId);
}

void ParameterSet::findHandles()
{
    auto f = [this] (int id) { return floatParameters[id]; };
    auto n = [this] (int id) { return intParameters[id - intIdOffset]; };
    auto b = [this] (int id) { return boolParameters[id - boolIdOffset]; };

    masterLevel = f (ParameterIds::masterLevel);
    aAttack = f (ParameterIds::aAttack);
    aDecay = f (ParameterIds::aDecay);
    aSustain = f (ParameterIds::aSustain);
    aRelease = f (ParameterIds::aRelease);
    fAttack = f (ParameterIds::fAttack);
    fDecay = f (ParameterIds::fDecay);
    fSustain = f (ParameterIds::fSustain);
    fRelease = f (ParameterIds::fRelease);
    filterQ = f (ParameterIds::filterQ);
    filterDepth = f (ParameterIds::filterDepth);
    arpeggiatorGate = f (ParameterIds::arpeggiatorGate);
    deviceSampleRate = f (ParameterIds::deviceSampleRate);

    for (int k = 0; k < numOscillators; ++k)
    {
        oscLevel[k] = f (ParameterIds::oscLevel1 + k);
        octaveShift[k] = n (ParameterIds::octaveShift1 + k);
        detuneAmount[k] = n (ParameterIds::detuneAmount1 + k);
        oscWaveshape[k] = n (ParameterIds::oscWaveshape1 + k);
        oscEnabled[k] = b (ParameterIds::oscEnabled1 + k);
    }

    filterType = n (ParameterIds::filterType);
    arpeggiatorPattern = n (ParameterIds::arpeggiatorPattern);
    filterCutoff = n (ParameterIds::filterCutoff);
    arpeggiatorBPM = n (ParameterIds::arpeggiatorBPM);
    arpeggiatorResolution = n (ParameterIds::arpeggiatorResolution);
    arpeggiatorSwing = n (ParameterIds::arpeggiatorSwing);
    arpeggiatorVelocity = n (ParameterIds::arpeggiatorVelocity);

    for (int step = 0; step < 8; ++step)
        beatActive[step] = b (ParameterIds::beatActive1 + step);

    arpeggiatorState = b (ParameterIds::arpeggiatorState);
    arpeggiatorLatchState = b (ParameterIds::arpeggiatorLatchState);
    arpeggiatorVelocityState = b (ParameterIds::arpeggiatorVelocityState);
    arpeggiatorStopPending = b (ParameterIds::arpeggiatorStopPending);
    arpeggiatorUnlatchPending = b (ParameterIds::arpeggiatorUnlatchPending);
}

//==============================================================================
float ParameterSet::getFloatParameterValue (int index, bool useDefault)
{
    if (! isValidIndex (index, floatParameters.size()))
        return 0.0f;

    auto* p = floatParameters.getUnchecked (index);
    return useDefault ? p->defaultValue : p->currentValue();
}

int ParameterSet::getIntParameterValue (int index, bool useDefault)
{
    if (! isValidIndex (index, intParameters.size()))
        return 0;

    auto* p = intParameters.getUnchecked (index);
    return useDefault ? p->defaultValue : p->currentValue();
}

bool ParameterSet::getBoolParameterValue (int index, bool useDefault)
{
    if (! isValidIndex (index, boolParameters.size()))
        return false;

    auto* p = boolParameters.getUnchecked (index);
    return useDefault ? p->defaultValue : p->currentValue();
}

//==============================================================================
void ParameterSet::updateParamatersFromQueue()
{
    applyParameterChanges (parameterQueue);
}

void ParameterSet::applyParameterChanges (ParameterQueue& queue)
{
    ParameterChange change;

    while (queue.pop (change))
    {
        if (change.id == ParameterIds::resetRequest)
        {
            voiceResetPending->set (true);

            if (listener != nullptr)
                listener->resetRequested();
        }
        else if (change.id == ParameterIds::settleRequest)
        {
            settleSmoothedValues();
        }
        else
        {
            applyChange (change);
        }
    }
}

void ParameterSet::applyChange (const ParameterChange& change)
{
    switch (change.kind)
    {
        case integerKind:
            // Held to the range as it arrives: a target left outside reads as the
            // bound without moving the smoothed value, so coming back into range
            // would jump from wherever that was (a cutoff from 20 Hz to 20 kHz at once).
            if (isValidIndex (change.id - intIdOffset, intParameters.size()))
            {
                auto& parameter = *intParameters.getUnchecked (change.id - intIdOffset);
                parameter.target.store (juce::jlimit (parameter.minValue, parameter.maxValue, change.intValue()),
                                        std::memory_order_relaxed);
            }
            break;

        case floatKind:
            // A smoothed parameter that takes in a NaN or an infinity never recovers,
            // so such a message leaves the previous target in place. Anything else is
            // held to the parameter's range: past it the voices' filters can run away
            // (a depth of -2 throws the cutoff against its lower stop, for one).
            if (isValidIndex (change.id, floatParameters.size()) && std::isfinite (change.floatValue()))
            {
                const auto& row = floatParameterTable[change.id];
                floatParameters.getUnchecked (change.id)->target.store (juce::jlimit (row.minValue, row.maxValue, change.floatValue()),
                                                                        std::memory_order_relaxed);
            }
            break;

        case boolKind:
            if (isValidIndex (change.id - boolIdOffset, boolParameters.size()))
                boolParameters.getUnchecked (change.id - boolIdOffset)->set (change.boolValue());
            break;

        default:
            break; // unknown kinds are read and ignored
    }
}

void ParameterSet::settleSmoothedValues()
{
    // A preset given before the sound starts (a restored session, kav_render --preset)
    // is in force from the first sample instead of gliding in from the last sound. The
    // targets arrived before this message, so they are what the records settle on.
    for (auto* parameter : floatParameters)
        parameter->smoothed.store (parameter->target.load (std::memory_order_relaxed), std::memory_order_relaxed);

    for (auto* parameter : intParameters)
        parameter->smoothed.store (juce::jlimit (parameter->minValue, parameter->maxValue,
                                                 parameter->target.load (std::memory_order_relaxed)),
                                   std::memory_order_relaxed);
}

StoredParameterValues ParameterSet::storedValues() const
{
    // The targets are what the controls show. A smoothed value is only as far along as
    // its readers took it (the velocity amount moves only at arpeggiator steps), so a
    // preset saved from those would come back with controls the user never set.
    StoredParameterValues values;

    for (int i = 0; i < ParameterIds::numStoredFloat; ++i)
    {
        const auto& row = floatParameterTable[i];
        values.floats[(size_t) i] = juce::jlimit (row.minValue, row.maxValue, floatParameters[i]->target.load (std::memory_order_relaxed));
    }

    for (int i = 0; i < ParameterIds::numStoredInt; ++i)
    {
        const auto& record = *intParameters[i];
        values.ints[(size_t) i] = juce::jlimit (record.minValue, record.maxValue, record.target.load (std::memory_order_relaxed));
    }

    for (int i = 0; i < ParameterIds::numStoredBool; ++i)
        values.bools[(size_t) i] = boolParameters[i]->currentValue();

    return values;
}
