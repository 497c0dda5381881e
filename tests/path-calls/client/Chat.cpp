// Fixture of the path-call check: a picture loaded by name and a std::filesystem path are refused.
void face(const std::string& path)
{
    const std::filesystem::path folder(path);
    QImage picture(QString::fromStdString(path), "BMP");
    QImage small = picture.scaled(2, 2);
    QPixmap icon = platform::read_pixmap_file(path);
}
