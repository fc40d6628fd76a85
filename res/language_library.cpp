// The language library: its Qt resources (under :/lang) register themselves
// when the module is loaded and unregister when it is unloaded. The program
// asks for this symbol to tell a language library from any other file.
extern "C" __attribute__((visibility("default"))) const char* korvane_language_library()
{
    return ":/lang";
}
