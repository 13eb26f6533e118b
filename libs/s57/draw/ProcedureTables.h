#pragma once
// The symbol choices of the conditional procedures, as point symbol numbers, apart from the drawing so
// that every row can be checked without a library holding the symbols.

namespace s57
{
// The topmark for TOPSHP on a floating or a rigid structure; shapes without a row give the default mark.
int GetTopmarkSymbol(int shape, bool floating);
} // namespace s57
