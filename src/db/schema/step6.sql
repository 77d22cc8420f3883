/*
  Version 6: the procedures that copy, store afresh or record whole rows
  keep every column. UPDATE_WATER_USED, COPY_USERS, COPY_ORDERS,
  COPY_ORDERSQH and the history's procedures and triggers are written from
  the tables' columns at the end of this step and of every later one
  (row_procedures.cpp), so a column that a later step adds is in them at
  once. A row that UPDATE_WATER_USED stores afresh is no longer recorded in
  the history as a deletion and an insertion.

  This script itself changes nothing: the step is the writing of those
  procedures.
*/
