#pragma once
// How a match ended, as the match flow and the end screen see it.
namespace lexiclaw
{

enum class Winner : int
{
    FirstPlayer = 0,  ///< player 0 won
    SecondPlayer = 1, ///< player 1 won
    EnemyLeave = 2,   ///< the other player left; the local player wins
    SelfLeave = 3,    ///< the local player gave up and loses
};

inline const char* WinnerName(Winner w)
{
    switch (w)
    {
    case Winner::FirstPlayer:
        return "FirstPlayer";
    case Winner::SecondPlayer:
        return "SecondPlayer";
    case Winner::EnemyLeave:
        return "EnemyLeave";
    case Winner::SelfLeave:
        return "SelfLeave";
    }
    return "?";
}

} // namespace lexiclaw
