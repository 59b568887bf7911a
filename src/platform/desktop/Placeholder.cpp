// Keeps the desktop library non-empty while its backends are being added.
namespace eng::desktop {
int LibraryPresent() { return 1; }
}  // namespace eng::desktop
