#pragma once

class Prompter;
class Desktop;

// The outside-world services that windows use; the program passes real ones, tests fakes.
struct UiServices {
    Prompter& prompter;
    Desktop& desktop;
};
