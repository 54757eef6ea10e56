// SPDX-License-Identifier: GPL-3.0-or-later
// assignment_look: what a student's program sees of the class's assignments.
// Usage: assignment_look CLASS_FOLDER LOOKS. Looks LOOKS times, as the
// program does before each question, printing what the look tells its log,
// then the newest assignment found: "devoir ID « TITLE » jusqu'au DAY" with
// " terminé le DAY" when ended, or "aucun devoir".
#include "classroom/AssignmentFolder.h"

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    solvane::AssignmentWatch watch(argv[1], [](const std::string& line) { std::cout << line << '\n'; });
    std::optional<solvane::Assignment> found;
    for (int look = std::atoi(argv[2]); look > 0; --look)
        found = watch.look().newest;
    if (!found) {
        std::cout << "aucun devoir\n";
        return 0;
    }
    std::cout << "devoir " << found->id << " « " << found->title << " » jusqu'au " << found->dueDay;
    if (!found->endedDay.empty())
        std::cout << " terminé le " << found->endedDay;
    std::cout << '\n';
    return 0;
}
