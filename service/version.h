// TVersion: a four-part version number (major.minor.release.build) compared
// through one integer key.
#pragma once

#include <string>

class TVersion {
 public:
  TVersion(int major, int minor, int release, int build);

  // Major, minor and release written with at least two digits and the build with
  // at least `buildWidth`, joined and read as a signed 32-bit number. The key
  // orders versions part by part while major, minor and release stay below 100
  // and the build below 10^buildWidth. A text that is not a 32-bit number (a "-"
  // inside it from a negative minor, release or build, or a value beyond
  // 2147483647) gives -1; a negative major gives a negative key.
  int ComoNumero(int buildWidth) const;

  // True when the key of `first` is less than the key of `second` (width 3).
  static bool EsAnterior(const TVersion& first, const TVersion& second);

  // "major.minor.release.build", plain decimals.
  std::string ComoTexto() const;

  // Makes this version equal to `origen` (its four parts).
  void Copiar(const TVersion& origen) { *this = origen; }

  int major;
  int minor;
  int release;
  int build;
};
