#pragma once

// For tests only: the kit shows one warning per run, so each test that looks
// at warnings starts from a run in which none was shown yet.
namespace Posing::testing
{
void ResetWarningShown();
} // namespace Posing::testing
