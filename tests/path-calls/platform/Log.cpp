// Fixture of the path-call check: one fopen by name is refused; the rest is not the file system.
void append(const char* name, std::vector<int>& waiters, int fd)
{
    std::FILE* file = std::fopen(name, "ab");
    // A comment may say fopen(name) or ::stat(name).
    waiters.erase(std::remove(waiters.begin(), waiters.end(), 0), waiters.end());
    registry.remove(fd);
    struct stat info;
    fstat(fd, &info);
}
