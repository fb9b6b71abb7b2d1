#include "BlockSine.h"

#include <cmath>

void BlockSine::compute (const double* arguments, double* sines, int count)
{
    for (int i = 0; i < count; ++i)
        sines[i] = std::sin (arguments[i]);
}
