// Keeps the support library non-empty before any fixture exists.
namespace krx_testsupport {
int placeholder() { return 0; }
} // namespace krx_testsupport
