// Fixture of the path-call check: the one place may call the file system by name.
bool exists(const char* native)
{
    struct stat info;
    return ::stat(native, &info) == 0;
}
