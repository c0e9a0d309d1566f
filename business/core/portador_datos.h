// TPortadorDatos: the base of every class that holds a declared row in a record
// (business objects, documents, document lines) and carries its reading-error
// mark. A declared read marks a value that does not convert, a reader's own steps
// mark what they swallow; whoever writes such a row back calls
// ExigirLecturaCompleta first, so a record read only in part is never written.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

class TPortadorDatos {
 public:
  virtual ~TPortadorDatos() = default;

  // Raises std::runtime_error with the reading error, if any.
  void ExigirLecturaCompleta() const {
    if (!FErrorLectura.empty()) throw std::runtime_error(FErrorLectura);
  }
  // Empty unless the last read met a value that did not convert.
  const std::string& GetErrorLectura() const { return FErrorLectura; }
  // Keeps the first error of a read.
  void MarcarErrorLectura(std::string error) {
    if (FErrorLectura.empty()) FErrorLectura = std::move(error);
  }

 protected:
  TPortadorDatos() = default;
  TPortadorDatos(const TPortadorDatos&) = default;
  TPortadorDatos& operator=(const TPortadorDatos&) = default;

  // For a new read or a cleared record.
  void LimpiarErrorLectura() { FErrorLectura.clear(); }

 private:
  std::string FErrorLectura;
};
