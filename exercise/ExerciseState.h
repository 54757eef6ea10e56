#pragma once

#include "exercise/NumberText.h"

#include <array>
#include <string>
#include <string_view>

namespace solvane {

class Clock;
struct LocalDateTime;

inline constexpr int noMark = 21; // value of `grade` while no mark has been given

// The state of the series under way.
struct ExerciseState {
    int scaleKind = 0;
    bool hardLevel = false;
    std::array<int, 41> tonicOrder{}; // slots 1..40, slot 0 unused
    int orderPos = 0;
    int tonicIndex = 0;
    int tonicNote = 0;
    int degree = 0;
    bool keyboardPhase = false;
    bool namePhase = false;
    int clickedNote = 0;
    int clickedName = 0;
    int questionCount = 0;
    int rightCount = 0;
    int wrongCount = 0;
    int abandonCount = 0;
    SixByteReal grade;
    SixByteReal clockNow;
    SixByteReal questionStart;
    SixByteReal answerEnd;
    SixByteReal thinkingTotal;
};

// Texts of the statistics panel, Label3 to Label8.
struct PanelTexts {
    std::string questions; // Label3
    std::string right;     // Label4
    std::string wrong;     // Label5
    std::string abandons;  // Label6
    std::string thinking;  // Label7
    std::string mark;      // Label8
};

// The data half of `init`: counters to zero, no mark, thinking time to zero,
// back to the first slot of the tonic order.
void resetSeries(ExerciseState& state);

// What `affiche` writes.
[[nodiscard]] PanelTexts afficheTexts(const ExerciseState& state, std::string_view decimalSeparator);

// `note`: recomputes the mark and the thinking time; returns Label7 and Label8.
struct NoteTexts {
    std::string thinking; // Label7
    std::string mark;     // Label8
};
NoteTexts noteUpdate(ExerciseState& state, std::string_view decimalSeparator);

// `maj`: whole seconds since midnight.
[[nodiscard]] long double secondsOfDay(const LocalDateTime& time);

// `permute`: shuffles the numbers 1..cycleSize into tonicOrder, re-seeding the
// generator from the clock's milliseconds of the day before every draw.
void permute(ExerciseState& state, int cycleSize, Clock& clock);

// Step 4 of a question start: takes the next number of the order, returns the
// tonic's index and moves orderPos on, reshuffling when the cycle is used up.
int takeNextTonic(ExerciseState& state, Clock& clock);

} // namespace solvane
