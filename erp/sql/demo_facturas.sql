-- The handheld clients' invoices, stock counts and transfers (SaveFacturaJSON,
-- SaveParteInventarioJSON, SaveParteTransferenciaJSON) on the demo company: the
-- terminal's cash register and a series of its own with counters and start
-- numbers. Customer 1 (loyalty card, contacts 1 and 2), seller 01, warehouses 01
-- and 02 with the catalogue's stock rows and its breakdown articles (A00005 …) are
-- the other scripts'.

INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'Caja', '9');

INSERT INTO SERIE (SERIE_, DESCRIPCION, PREFIJO, NOMBRE_FISCAL, NOMBRE_COMERCIAL, NIF, PROVINCIA_, PAIS_,
    SIGUIENTEFACTURA, SIGALBARANVENTA, SIGPARTEINVENTARIO, SIGPARTETRANSFERENCIA,
    INIFACTURAVENTA, INIALBARANVENTA, TAVENOR, CRITERIOCAJA)
  VALUES (7, 'Serie terminal', 'TV', 'Empresa Demo S.L.', 'Empresa Demo', 'B00000001', 28, 724,
    80, 50, 10, 20,
    80, 50, 'S', 'N');
