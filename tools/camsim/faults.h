#pragma once
// Faults the simulated camera can be told to make, each a count of how many times more.
#include <string>

struct Faults {
    int enquirySilent = 0;    // enquiries left unanswered
    int enquiryRejected = 0;  // enquiries answered REJ, as a busy camera does
    int enquiryWrong = 0;     // enquiries answered with a byte that is neither ACK nor REJ
    int echoSilent = 0;       // commands whose checksum echo is withheld
    int echoWrong = 0;        // commands echoed with a wrong checksum
    int blockChecksum = 0;    // sendings of a transfer's first block with a bad checksum
    int blockStart = 0;       // first blocks that begin with a byte other than STX
    int blockLength = 0;      // first blocks that claim, and carry, 129 data bytes
    int endless = 0;          // transfers that never send their empty end block
    long cutOffAfter = -1;    // bytes of a transfer after which the camera falls silent; -1 never
    // Random faults for soak runs: with a seed set, about one data block or command echo in
    // `randomEvery` goes wrong in one of the ways a bad cable or a confused camera has.
    long randomSeed = -1;
    int randomEvery = 8;
};

// Reads "name" or "name=count" (for cut-off, "cut-off=bytes"; for random, "random=seed" and
// "random-every=n"); false for anything else.
bool ParseFault(const std::string& text, Faults* faults);
// The names ParseFault knows, for the usage text.
std::string FaultNames();
