// TavenorServerGUI: the control panel of the Tavenor service.
#include <QApplication>

#include "panel/programa.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return EjecutarPanel(app, TEntornoPanel{});
}
