// quli: the table client. The lobby starts it with one argument, the hand-over line; it joins
// that table on the game server and stays until the player leaves or the table ends.
#include "table/app/CQuliApp.h"
#include "table/app/QuliProgram.h"

int main(int argc, char** argv)
{
    return table::RunQuliProgram(argc, argv, [] { return std::make_unique<table::CQuliApp>(); });
}
