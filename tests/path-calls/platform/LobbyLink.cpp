// Fixture of the path-call check: the allow-list lets this file use lstat for its sockets, and
// nothing else.
bool private_folder(const char* native)
{
    struct stat info;
    return ::lstat(native, &info) == 0;
}

void read_back(const char* name)
{
    std::ifstream in(name); // refused: file streams are not on its allow-list
}
