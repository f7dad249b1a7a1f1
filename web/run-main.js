// Appended to the dialogue's module (--post-js). The page starts the program with effradRun()
// once the module is ready. main() sleeps while it waits for keys (Asyncify), and this Emscripten
// drops main's return value when main returns after a sleep: so the status is taken from the end
// of the last resumed run and the program ends with it (onExit), as when main returns at once.
// exit() unwinds by throwing ExitStatus, which ends here.
Module['effradRun'] = function () {
    callMain([]);
    if (!Asyncify.currData) return;
    Asyncify.whenDone().then((status) => {
        try {
            exit(status);
        } catch (e) {
            if (!(e instanceof ExitStatus)) throw e;
        }
    }, (e) => {
        // Ctrl+C ends the program from inside a resumed run: its ExitStatus lands here.
        if (!(e instanceof ExitStatus)) throw e;
    });
};
