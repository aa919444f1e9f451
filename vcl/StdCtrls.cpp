// StdCtrls
