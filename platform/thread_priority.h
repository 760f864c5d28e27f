#pragma once
// Thread priority for time-critical stretches. Best effort: without the privilege to raise
// it, the priority stays as it is and nothing is reported.

// Raises the calling thread to the highest priority it may take.
void RaiseThreadPriority();
// Returns the calling thread to the priority it had before RaiseThreadPriority.
void RestoreThreadPriority();
