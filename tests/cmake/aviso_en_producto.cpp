// Compiled only by the test that shows a warning in product code fails the build.
int SinUsar() {
  int nunca = 0;
  return 1;
}
