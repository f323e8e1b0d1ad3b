// Placeholder entry point; the start-up sequence lives in browser/Startup.
int main() { return 0; }
