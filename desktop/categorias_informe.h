// The report categories file ("categorias.xml" in the report folder): an
// "RptCategories" element holding "Category" elements, each with the children
// "ID" (the Subject the category applies to, compared exactly), "Description"
// (the button's caption), "Order" (integer sort key), "Icon" (picture file name)
// and "Color" (a colour name such as "clRed", or a decimal or "$" hexadecimal
// number). Other elements and attributes are ignored.
//
// A loaded document lives while its collection or any of its categories is held.
// Reads of a missing or empty element, and of an "Order" that is not an integer,
// raise EConvertError; a write creates a missing element.
#pragma once

#include <Poco/AutoPtr.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>

#include <cstdint>
#include <memory>
#include <string>

class TXMLCategoryType {
 public:
  std::string ID() const { return Leer("ID"); }
  void SetID(const std::string& v) { Escribir("ID", v); }
  std::string Description() const { return Leer("Description"); }
  void SetDescription(const std::string& v) { Escribir("Description", v); }
  std::int32_t Order() const;
  void SetOrder(std::int32_t v) { Escribir("Order", std::to_string(v)); }
  std::string Icon() const { return Leer("Icon"); }
  void SetIcon(const std::string& v) { Escribir("Icon", v); }
  std::string Color() const { return Leer("Color"); }
  void SetColor(const std::string& v) { Escribir("Color", v); }

  // The element itself, for any other XML access.
  Poco::XML::Element* Node() const { return FElemento; }

 private:
  friend class TXMLRptCategoriesType;
  TXMLCategoryType(std::shared_ptr<Poco::AutoPtr<Poco::XML::Document>> documento, Poco::XML::Element* elemento)
      : FDocumento(std::move(documento)), FElemento(elemento) {}
  std::string Leer(const std::string& hijo) const;
  void Escribir(const std::string& hijo, const std::string& valor);

  std::shared_ptr<Poco::AutoPtr<Poco::XML::Document>> FDocumento;
  Poco::XML::Element* FElemento;
};
using IXMLCategoryType = std::shared_ptr<TXMLCategoryType>;

class TXMLRptCategoriesType {
 public:
  explicit TXMLRptCategoriesType(Poco::AutoPtr<Poco::XML::Document> documento);

  std::int32_t Count() const;
  // Document order, from 0; an index outside raises std::out_of_range.
  IXMLCategoryType Category(std::int32_t index) const;
  IXMLCategoryType Add();
  IXMLCategoryType Insert(std::int32_t index);

  // The document element, for any other XML access.
  Poco::XML::Element* Node() const { return (*FDocumento)->documentElement(); }

 private:
  Poco::XML::Element* Elemento(std::int32_t index) const;

  std::shared_ptr<Poco::AutoPtr<Poco::XML::Document>> FDocumento;
};
using IXMLRptCategoriesType = std::shared_ptr<TXMLRptCategoriesType>;

// Loads the file (DTDs refused: EXmlRechazado) and binds its document element.
// Raises for a file that cannot be read or is not well-formed.
IXMLRptCategoriesType LoadRptCategories(const std::string& fileName);
