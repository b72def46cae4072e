#pragma once
// The audiowall at start-up: opened where it is when its share answers within a few seconds,
// else connected by a worker once it answers, start-up going on meanwhile.
#include <string>

namespace Vantor_Cart_Routines {

// How long start-up waits for the audiowall's share to answer.
constexpr int kAnswerWaitMs = 5000;

// Reads the audiowall's files (Audwall.ini of part 1, each part folder's list) by a worker and
// waits at most milliseconds for them: empty when every read ended (read or failed), else the
// file still being read.
std::string AudiowallNotAnswering(int milliseconds);

// Start-up goes on without the audiowall, whose file unanswered is not read: said once. Audwall.ini
// is read and every part connected (as a quiet connect does) by a worker once the share answers,
// taken here and said with its outcome. Until then no connect waits on the share here: the
// adverts wait for their audio as on any share that does not answer.
void ConnectAudiowallWhenItAnswers(const std::string& unanswered);

// Audwall.ini is read and every part opened by a worker, start-up waiting at most milliseconds
// (what is left of its first wait) for it: Connected or NotConnected when it ended in time (not
// connected: the caller connects here, with its boxes); Later when it has not, said, and taken
// (said with its outcome) once it ends.
enum class AudiowallOpened { Connected, NotConnected, Later };
AudiowallOpened OpenAudiowallWithin(int milliseconds);

} // namespace Vantor_Cart_Routines
