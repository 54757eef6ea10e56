// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormsFixture.h"

#include <fstream>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime; GCC ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace solvane::testing {
namespace {

// Resident memory of this process in kilobytes.
long residentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Bytes of heap in use. Under AddressSanitizer freed blocks wait in a quarantine
// and resident memory says little; its allocator counts the live bytes itself.
std::size_t liveHeapBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

class SoundFaults : public ProgramFixture {
protected:
    void answerWholeQuestion()
    {
        click(questionButton());
        findAllKeys();
        nameAllDegrees();
    }
};

TEST_F(SoundFaults, PortRefusingEverySendLeavesTheExerciseWhole)
{
    outputs.setRefuseAll(true);
    const std::int64_t start = clock.elapsedMs();
    answerWholeQuestion();
    EXPECT_EQ(state().rightCount, 14);
    EXPECT_TRUE(questionButton()->isVisible());
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(errors.empty());
    EXPECT_GE(clock.elapsedMs() - start, 1500 + 7 * 500) << "notes keep their length";
}

TEST_F(SoundFaults, PortVanishingMidQuestionLeavesTheExerciseWhole)
{
    click(questionButton());
    pressKey(expectedKey(state().tonicNote, ScaleKind::Major, 2));
    outputs.vanish();
    for (int degree = 3; degree <= 8; ++degree)
        pressKey(expectedKey(state().tonicNote, ScaleKind::Major, degree));
    nameAllDegrees();
    EXPECT_EQ(state().rightCount, 14);
    EXPECT_TRUE(notices.empty());
    program->shutdown();
    answerWholeQuestion();
    EXPECT_EQ(state().rightCount, 28) << "the exercise goes on even after the output is closed";
}

class Soak : public SoundFaults {};

TEST_F(Soak, TenThousandQuestionsKeepMemoryFlat)
{
    // The first questions warm up the toolkit's caches; after them, a leak of
    // even a few bytes a question would show.
    constexpr int warmUp = 500;
    constexpr int questions = 10000;
    const auto answerAndForget = [this] {
        answerWholeQuestion();
        outputs.clearEvents();
    };
    for (int question = 0; question < warmUp; ++question)
        answerAndForget();
    const std::size_t heapBefore = liveHeapBytes();
    const long residentBefore = residentKilobytes();
    for (int question = warmUp; question < questions; ++question)
        answerAndForget();
    const std::size_t heapAfter = liveHeapBytes();
    std::cout << "questions: " << questions << ", live heap after warm-up: " << heapBefore / 1024
              << " kB, at the end: " << heapAfter / 1024 << " kB; resident: " << residentBefore << " kB, then "
              << residentKilobytes() << " kB\n";
    EXPECT_EQ(state().questionCount, questions);
    EXPECT_EQ(state().rightCount, 14 * questions);
    EXPECT_LT(static_cast<long>(heapAfter) - static_cast<long>(heapBefore), 64 * 1024)
        << "the heap grew over " << questions - warmUp << " questions";
}

} // namespace
} // namespace solvane::testing
