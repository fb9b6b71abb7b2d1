// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// The constants of BlockSine's algorithm, shared by its scalar replica and its lanes:
// the GNU C Library 2.36's IBM sine (sysdeps/ieee754/dbl-64/s_sin.c, with its constants
// from usncs.h), part of the IBM Accurate Mathematical Library, written by International
// Business Machines Corp., Copyright (C) 2001-2022 Free Software Foundation, Inc., under
// the GNU Lesser General Public License 2.1 or later (see THIRD-PARTY.md).
namespace BlockSineConstants
{
    // The branches, by |x|. The library compares the upper 32 bits of |x| with these;
    // their lower 32 bits are zero, so comparing the values is the same test.
    constexpr double tinyLimit = 0x1p-26;                 // sin x rounds to x below
    constexpr double sineLimit = 0x1.b6p-1;               // 0.85546875: the table's sine below
    constexpr double cosineLimit = 0x1.368fdp+1;          // about 2.426265: cos (pi/2 - |x|) below
    constexpr double taylorLimit = 0x1.020c49ba5e354p-3;  // 0.126: the Taylor polynomial below

    // The Taylor polynomial's coefficients, close to -1/3!, 1/5!, -1/7!, 1/9!, -1/11!.
    constexpr double s1 = -0x1.5555555555555p-3, s2 = 0x1.1111111110ecep-7, s3 = -0x1.a01a019db08b8p-13,
                     s4 = 0x1.71de27b9a7ed9p-19, s5 = -0x1.addffc2fcdf59p-26;

    // Beside the table: sin r = r + r^3 (sn3 + r^2 sn5), cos r = 1 - r^2 (cs2 + ...).
    constexpr double sn3 = -0x1.5555555555515p-3, sn5 = 0x1.11110e829872fp-7;
    constexpr double cs2 = 0x1p-1, cs4 = -0x1.5555555555535p-5, cs6 = 0x1.6c16bedd9e239p-10;

    // Added to a value below 128 this leaves it rounded to a multiple of 1/128, the
    // multiple itself in the low bits: the table row.
    constexpr double rowRounder = 0x1.8p+45;

    // pi/2 as two doubles.
    constexpr double halfPi = 0x1.921fb54442d18p+0, halfPiTail = 0x1.1a62633145c07p-54;

    // The reduction by whole quarter turns: 2/pi, a rounder that leaves the nearest whole
    // number in the low bits, and pi/2 in four parts (the first two short enough that
    // their products with the quarter count are exact).
    constexpr double twoOverPi = 0x1.45f306dc9c883p-1, wholeRounder = 0x1.8p+52;
    constexpr double halfPi1 = 0x1.921fb58000000p+0, halfPi2 = -0x1.dde973c000000p-27,
                     halfPi3 = -0x1.cb3b398000000p-55, halfPi4 = -0x1.d747f23e32ed7p-83;
}
