// The articles, lots and documents the breakdown dialog's suites, benchmark and
// pictures choose breakdowns on, added to a company database and committed.
#pragma once

class TCompanyTestDatabase;

void CargarDemoDesgloses(TCompanyTestDatabase& db);
