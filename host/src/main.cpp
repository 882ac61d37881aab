// Plotmarch: a flowchart editor. The host opens a window with the editor page compiled into the
// program for each document it is given (or one window without), and answers the page's host
// commands.
#include "gtk/application.h"

int main(int argc, char** argv) { return plotmarch::runApplication(argc, argv); }
