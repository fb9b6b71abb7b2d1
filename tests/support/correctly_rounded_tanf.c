/* Stands in for another C library's tanf when preloaded: the correctly rounded tangent
   that other libraries (and newer versions of this one) give, which differs from glibc
   2.36's in about one result of a hundred. Lets the tests see what happens elsewhere. */
#include <math.h>

float tanf (float x)
{
    return (float) tan ((double) x);
}
