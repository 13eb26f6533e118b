#pragma once
// Bucket counts of the chart tables' hash maps. The counts are part of what the tables promise, so the
// odd bisection that picks them is kept exactly, including where it lands past the smallest prime.

namespace s57
{
// A prime above n from the table (n itself from 199999 on): the smallest such prime for most n,
// at most three primes past it otherwise (818 gives 827), and 7 for every n below 7.
unsigned NextPrimeAbove(unsigned n);
// The smallest prime not below n (n itself from 199999 on).
unsigned NextPrimeAtLeast(unsigned n);
} // namespace s57
