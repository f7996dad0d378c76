// A program that writes through a null pointer: under the tree's wine it
// must end with a non-zero status every run (crash_under_wine.sh).
int main()
{
    volatile int *volatile nowhere = nullptr;
    *nowhere = 1;
    return 0;
}
