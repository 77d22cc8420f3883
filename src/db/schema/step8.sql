/*
  Version 8: the open time checks, and the record of uploads.

  An order's and a scheme's open time is empty or hh:mm from 00:00 to 23:59;
  it goes out in the upload as it stands. The checks come with this step as
  its rules (schema_version.cpp), so that the upgrade lists the rows that
  break them before anything is changed.

  An upload of day and night orders writes one history entry (ACTION 'S')
  per user and week it sent. An order download, which replaces the year's
  orders by the central system's, then tells which local orders were
  changed since they were last sent or downloaded, and asks first.
*/

SET TERM ^ ;

CREATE PROCEDURE HISTORY_UPLOAD (
  SCHEME SMALLINT, YR SMALLINT, USERID VARCHAR(10), WEEKNO SMALLINT, SENT INTEGER,
  FILENAME VARCHAR(255))
AS
DECLARE U VARCHAR(1);
DECLARE R VARCHAR(1);
BEGIN
  U = ASCII_CHAR(31);
  R = ASCII_CHAR(30);
  EXECUTE PROCEDURE HISTORY_ADD ('T_ORDERS', 'S', :SCHEME, :YR, :USERID, :WEEKNO, NULL, NULL,
    'SENT' || U || U || '=' || :SENT || R ||
    'FILE' || U || U || COALESCE('=' || :FILENAME, '') || R);
END^

SET TERM ; ^

GRANT EXECUTE ON PROCEDURE HISTORY_UPLOAD TO ROLE "ADMIN";
GRANT EXECUTE ON PROCEDURE HISTORY_ADD TO PROCEDURE HISTORY_UPLOAD;
